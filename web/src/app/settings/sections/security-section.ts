import { ChangeDetectionStrategy, Component, OnDestroy, OnInit, inject, signal } from '@angular/core';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { errorText } from '../../chat/chat-rules';
import { BridgeService } from '../../core/native/bridge.service';
import { DesktopService } from '../../core/native/desktop.service';
import { IconPipe } from '../../shared/icon/icon.pipe';
import { MessageBox } from '../../transactions/message-box';

export const PASSPHRASE_FIELD = 'security.passphrase';
export const PASSPHRASE_SAVED_MS = 4_000;

/** The "Security Passphrase" section: one passphrase in the vault, also handed to the relay. */
@Component({
  selector: 'app-security-section',
  imports: [HugeiconsIconComponent, IconPipe, MessageBox],
  template: `
    <article class="panel" aria-labelledby="passphrase-title">
      <h2 id="passphrase-title">Security Passphrase</h2>
      <p class="panel-lead">
        Protects remote access and sensitive information (SSN, date of birth, etc.). Set once, used across Wexo.
      </p>
      @if (success()) {
        <app-message-box kind="success" [message]="success()" />
      }
      @if (error()) {
        <app-message-box kind="error" [message]="error()" />
      }
      @if (hasPassphrase() && !editing()) {
        <div class="field-row">
          <span class="mono bullets" aria-label="Passphrase set">••••••••••</span>
          <button type="button" class="secondary" (click)="startEditing()">Change</button>
        </div>
      } @else {
        @if (editing()) {
          <p class="inline-note">Changing the passphrase will require re-entry in Identity & Data.</p>
        }
        <div class="field-row">
          <input
            [type]="visible() ? 'text' : 'password'"
            aria-label="Passphrase"
            placeholder="Set a passphrase (min 4 characters)"
            autocomplete="new-password"
            [value]="passphrase()"
            (input)="passphrase.set(valueOf($event))"
          />
          <button type="button" class="secondary icon-only" [attr.aria-label]="visible() ? 'Hide passphrase' : 'Show passphrase'" (click)="visible.set(!visible())">
            <hugeicons-icon [icon]="(visible() ? 'eye-off' : 'eye') | icon" [size]="18" [strokeWidth]="1.75" aria-hidden="true" />
          </button>
        </div>
        <div class="actions">
          <button type="button" class="primary" [disabled]="saving() || !passphrase().trim()" (click)="save()">
            {{ saving() ? 'Saving...' : hasPassphrase() ? 'Update Passphrase' : 'Set Passphrase' }}
          </button>
          @if (editing()) {
            <button type="button" class="secondary" (click)="cancel()">Cancel</button>
          }
        </div>
      }
    </article>
  `,
  styleUrls: ['../../transactions/transaction-screens.css', '../settings-sections.css'],
  styles: `
    .bullets {
      flex: 1;
      align-self: center;
      letter-spacing: 0.2em;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SecuritySection implements OnInit, OnDestroy {
  private readonly desktop = inject(DesktopService);
  private readonly bridge = inject(BridgeService);

  readonly hasPassphrase = signal(false);
  readonly editing = signal(false);
  readonly passphrase = signal('');
  readonly visible = signal(false);
  readonly saving = signal(false);
  readonly success = signal('');
  readonly error = signal('');
  private successTimer: ReturnType<typeof setTimeout> | undefined;

  async ngOnInit(): Promise<void> {
    try {
      const { value } = await this.desktop.invoke('vault_get', { field_path: PASSPHRASE_FIELD });
      this.hasPassphrase.set(!!value);
    } catch {
      this.hasPassphrase.set(false);
    }
  }

  ngOnDestroy(): void {
    clearTimeout(this.successTimer);
  }

  startEditing(): void {
    this.editing.set(true);
    this.passphrase.set('');
  }

  cancel(): void {
    this.editing.set(false);
    this.passphrase.set('');
  }

  async save(): Promise<void> {
    const value = this.passphrase().trim();
    this.error.set('');
    this.success.set('');
    if (value.length < 4) {
      this.error.set('Passphrase must be at least 4 characters.');
      return;
    }
    this.saving.set(true);
    try {
      await this.desktop.invoke('vault_set', { field_path: PASSPHRASE_FIELD, value });
      await this.bridge.sendRpcAsync('cloud_relay_set_passphrase', { passphrase: value });
      this.hasPassphrase.set(true);
      this.passphrase.set('');
      this.editing.set(false);
      this.success.set('Passphrase saved.');
      clearTimeout(this.successTimer);
      this.successTimer = setTimeout(() => this.success.set(''), PASSPHRASE_SAVED_MS);
    } catch (err) {
      this.error.set(errorText(err, 'Failed to save passphrase.'));
    } finally {
      this.saving.set(false);
    }
  }

  protected valueOf(event: Event): string {
    return (event.target as HTMLInputElement).value;
  }
}
