import { ChangeDetectionStrategy, Component, OnDestroy, OnInit, computed, inject, signal } from '@angular/core';
import { NgTemplateOutlet } from '@angular/common';
import { HugeiconsIconComponent } from '@hugeicons/angular';
import { Subscription } from 'rxjs';

import { AuthService } from '../core/auth/auth.service';
import { RpcResponse } from '../core/native/bridge-messages';
import { RequestArgs, RequestName } from '../core/native/bridge-requests';
import { BridgeService } from '../core/native/bridge.service';
import { DesktopService } from '../core/native/desktop.service';
import { IconPipe } from '../shared/icon/icon.pipe';
import { Label } from '../shared/label/label';
import { MessageBox } from '../transactions/message-box';
import { USER_EMAIL_KEY, USER_NAME_KEY, readStoredText, saveProfileNameAndEmail } from '../settings/profile-save';
import { SettingsNav } from '../settings/settings-nav';
import { ThemeTiles } from '../settings/theme-tiles';
import { PROFILE_IMAGE_KEY, initialOf, squareJpeg } from './avatar';
import {
  Balances,
  EMPTY_BALANCES,
  MIN_WITHDRAW_CENTS,
  Payout,
  balancesFrom,
  centsText,
  connectStatus,
  payoutDate,
} from './payouts';

export const PROFILE_SAVED_MS = 3_000;
export const PAYOUT_MESSAGE_MS = 5_000;

/**
 * The signed-in cloud account: photo and sign-out, a developer's payouts,
 * the theme and the locally kept display name and e-mail. Payout requests go
 * through the bridge; the screen reads only the answers to its own requests.
 */
@Component({
  selector: 'app-wexo-account',
  imports: [HugeiconsIconComponent, IconPipe, Label, MessageBox, NgTemplateOutlet, SettingsNav, ThemeTiles],
  templateUrl: './account.html',
  styleUrls: [
    '../transactions/transaction-screens.css',
    '../shared/finance-screen.css',
    '../settings/settings-sections.css',
    '../settings/settings-frame.css',
    './account.css',
  ],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class Account implements OnInit, OnDestroy {
  private readonly auth = inject(AuthService);
  private readonly bridge = inject(BridgeService);
  private readonly desktop = inject(DesktopService);

  protected readonly centsText = centsText;
  protected readonly payoutDate = payoutDate;
  protected readonly minWithdraw = MIN_WITHDRAW_CENTS;

  readonly account = this.auth.account;
  readonly signedIn = computed(() => this.auth.authenticated() && this.account() !== null);
  /** The cloud's account record names the user `name`; `display_name` wins where a record has one. */
  readonly displayName = computed(() => String(this.account()?.['display_name'] ?? this.account()?.['name'] ?? ''));
  readonly email = computed(() => String(this.account()?.['email'] ?? ''));
  readonly isDeveloper = computed(() => this.account()?.['is_developer'] === true);
  readonly initial = computed(() => initialOf(this.displayName(), this.email()));

  readonly profileImage = signal(readStoredText(PROFILE_IMAGE_KEY));
  readonly editDisplayName = signal('');
  readonly editEmail = signal('');
  readonly editSaved = signal(false);

  readonly balances = signal<Balances>({ ...EMPTY_BALANCES });
  readonly payouts = signal<Payout[]>([]);
  readonly connectLoading = signal(false);
  readonly withdrawLoading = signal(false);
  readonly payoutError = signal('');
  readonly payoutSuccess = signal('');
  readonly status = computed(() => connectStatus(this.balances().stripe_connect_status));
  readonly showStripeTiles = computed(
    () => this.balances().stripe_available_cents !== 0 || this.balances().stripe_pending_cents !== 0,
  );

  /** Ids of this screen's requests whose answers are still to come. */
  private readonly ownRequests = new Set<string>();
  private readonly subscriptions = new Subscription();
  private readonly timers = new Set<ReturnType<typeof setTimeout>>();

  ngOnInit(): void {
    this.subscriptions.add(this.bridge.onPayload('rpc_response').subscribe((response) => this.onAnswer(response)));
    this.editDisplayName.set(readStoredText(USER_NAME_KEY) || this.displayName());
    this.editEmail.set(readStoredText(USER_EMAIL_KEY) || this.email());

    void this.desktop.onWexoProtocol<{ action?: unknown }>((payload) => {
      if (payload?.action === 'connect/return') void this.returnFromOnboarding();
    });

    if (this.signedIn() && this.isDeveloper()) {
      this.send('connect_balance', {});
      this.send('payout_history', {});
      this.connectLoading.set(true);
      this.send('connect_status', {});
    }
  }

  ngOnDestroy(): void {
    this.subscriptions.unsubscribe();
    for (const timer of this.timers) clearTimeout(timer);
  }

  logout(): void {
    this.auth.logout();
  }

  // ---- payouts -------------------------------------------------------------------------

  setUpPayouts(): void {
    this.connectLoading.set(true);
    this.payoutError.set('');
    this.send('connect_onboard', {});
  }

  openDashboard(): void {
    this.connectLoading.set(true);
    this.send('connect_dashboard', {});
  }

  withdraw(): void {
    this.withdrawLoading.set(true);
    this.payoutError.set('');
    this.send('connect_withdraw', { amount_cents: this.balances().available_cents });
  }

  private async returnFromOnboarding(): Promise<void> {
    this.connectLoading.set(true);
    try {
      await this.desktop.invoke('connect_refresh', {});
    } catch {
      // The status request follows whether the refresh worked or not.
    }
    this.send('connect_status', {});
  }

  private send<K extends RequestName>(cmd: K, args: RequestArgs<K>): void {
    this.ownRequests.add(this.bridge.sendRpc(cmd, args));
  }

  private onAnswer(response: RpcResponse): void {
    if (!this.ownRequests.delete(response.id)) return;
    const result = response.result;
    if (!result || typeof result !== 'object') return;
    const answer = result as Record<string, unknown>;
    if (typeof answer['onboarding_url'] === 'string') {
      void this.desktop.openExternal(answer['onboarding_url']).catch(() => undefined);
      this.connectLoading.set(false);
    }
    if (typeof answer['dashboard_url'] === 'string') {
      void this.desktop.openExternal(answer['dashboard_url']).catch(() => undefined);
      this.connectLoading.set(false);
    }
    if ('held_cents' in answer) {
      this.balances.set(balancesFrom(answer));
      this.connectLoading.set(false);
    }
    if ('charges_enabled' in answer) this.connectLoading.set(false);
    if (Array.isArray(answer['payouts'])) this.payouts.set(answer['payouts'] as Payout[]);
    if ('payout_id' in answer) {
      this.withdrawLoading.set(false);
      const amount = typeof answer['amount_cents'] === 'number' ? answer['amount_cents'] : 0;
      this.payoutSuccess.set(`Withdrawal of ${centsText(amount)} initiated.`);
      this.send('connect_balance', {});
      this.send('payout_history', {});
      this.later(() => this.payoutSuccess.set(''), PAYOUT_MESSAGE_MS);
    }
    if (typeof answer['error'] === 'string' && (this.connectLoading() || this.withdrawLoading())) {
      this.payoutError.set(answer['error']);
      this.connectLoading.set(false);
      this.withdrawLoading.set(false);
      this.later(() => this.payoutError.set(''), PAYOUT_MESSAGE_MS);
    }
  }

  // ---- photo and profile ------------------------------------------------------------------

  async choosePhoto(event: Event): Promise<void> {
    const input = event.target as HTMLInputElement;
    const file = input.files?.[0];
    input.value = '';
    if (!file) return;
    try {
      const photo = await squareJpeg(file);
      this.profileImage.set(photo);
      localStorage.setItem(PROFILE_IMAGE_KEY, photo);
    } catch (err) {
      console.warn('[Account] the photo could not be read:', err);
    }
  }

  removePhoto(): void {
    this.profileImage.set('');
    try {
      localStorage.removeItem(PROFILE_IMAGE_KEY);
    } catch {
      // Storage switched off: nothing was stored.
    }
  }

  async saveProfile(): Promise<void> {
    await saveProfileNameAndEmail(this.desktop, this.editDisplayName(), this.editEmail());
    this.editSaved.set(true);
    this.later(() => this.editSaved.set(false), PROFILE_SAVED_MS);
  }

  protected valueOf(event: Event): string {
    return (event.target as HTMLInputElement).value;
  }

  private later(run: () => void, ms: number): void {
    const timer = setTimeout(() => {
      this.timers.delete(timer);
      run();
    }, ms);
    this.timers.add(timer);
  }
}
