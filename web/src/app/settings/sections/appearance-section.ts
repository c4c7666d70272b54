import { ChangeDetectionStrategy, Component, OnDestroy, OnInit, inject, signal } from '@angular/core';

import { DesktopService } from '../../core/native/desktop.service';
import { Label } from '../../shared/label/label';
import { MessageBox } from '../../transactions/message-box';
import { USER_EMAIL_KEY, USER_NAME_KEY, readStoredText, saveProfileNameAndEmail } from '../profile-save';
import { ThemeTiles } from '../theme-tiles';

export const APPEARANCE_SAVED_MS = 3_000;

/** The "Appearance" section: the theme tiles and the locally kept name and e-mail. */
@Component({
  selector: 'app-appearance-section',
  imports: [Label, MessageBox, ThemeTiles],
  template: `
    <article class="panel" aria-labelledby="theme-title">
      <h2 id="theme-title">Theme</h2>
      <p class="panel-lead">Choose how Wexo looks to you.</p>
      <app-theme-tiles />
    </article>
    <article class="panel" aria-labelledby="profile-title">
      <h2 id="profile-title">Profile</h2>
      <p class="panel-lead">How Wexo greets you.</p>
      @if (saved()) {
        <app-message-box kind="success" message="Appearance saved." />
      }
      <div class="form-grid">
        <div class="field">
          <app-label for="appearance-name">Display Name</app-label>
          <input id="appearance-name" type="text" placeholder="Your name" [value]="userName()" (input)="userName.set(valueOf($event))" />
        </div>
        <div class="field">
          <app-label for="appearance-email">Email</app-label>
          <input id="appearance-email" type="email" placeholder="you@example.com" [value]="userEmail()" (input)="userEmail.set(valueOf($event))" />
        </div>
      </div>
      <div class="actions">
        <button type="button" class="primary" (click)="save()">Save</button>
      </div>
    </article>
  `,
  styleUrls: ['../../transactions/transaction-screens.css', '../settings-sections.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class AppearanceSection implements OnInit, OnDestroy {
  private readonly desktop = inject(DesktopService);

  readonly userName = signal(readStoredText(USER_NAME_KEY));
  readonly userEmail = signal(readStoredText(USER_EMAIL_KEY));
  readonly saved = signal(false);
  private savedTimer: ReturnType<typeof setTimeout> | undefined;

  async ngOnInit(): Promise<void> {
    try {
      const profile = (await this.desktop.invoke('get_user_profile', {})) as { name?: unknown; email?: unknown } | null;
      const name = typeof profile?.name === 'string' ? profile.name.trim() : '';
      const email = typeof profile?.email === 'string' ? profile.email.trim() : '';
      if (name) this.userName.set(name);
      if (email) this.userEmail.set(email);
    } catch {
      // The stored name and e-mail stand in.
    }
  }

  ngOnDestroy(): void {
    clearTimeout(this.savedTimer);
  }

  async save(): Promise<void> {
    await saveProfileNameAndEmail(this.desktop, this.userName(), this.userEmail());
    this.saved.set(true);
    clearTimeout(this.savedTimer);
    this.savedTimer = setTimeout(() => this.saved.set(false), APPEARANCE_SAVED_MS);
  }

  protected valueOf(event: Event): string {
    return (event.target as HTMLInputElement).value;
  }
}
