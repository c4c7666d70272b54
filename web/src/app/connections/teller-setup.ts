import { ChangeDetectionStrategy, Component, OnDestroy, OnInit, computed, inject, input, output, signal } from '@angular/core';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { TellerEnrollmentComplete, TellerEnrollmentSummary } from '../core/native/commands';
import { BudgetCacheService } from '../core/finance/budget-cache.service';
import { IconPipe } from '../shared/icon/icon.pipe';
import { Loader } from '../shared/loader/loader';
import { PROVIDER_SITE } from './bank-catalog';
import { BankLinkService, failureText } from './bank-link.service';
import { removalQuestion } from './removal-question';

export type SetupStep = 1 | 2 | 3;

/** How long "Credentials synced to cloud" stays after a backup that followed a link. */
export const SYNCED_BANNER_MS = 4_000;

export const LINKING_MESSAGES: readonly string[] = [
  'Knocking on the bank\u2019s door\u2026',
  'Negotiating the mTLS handshake\u2026',
  'Pulling your account list\u2026',
  'Almost connected\u2026',
];

export const CLEAR_QUESTION =
  'This will permanently remove your Teller certificate, private key, and all bank enrollments. Continue?';

/** The step the dialog opens on, from the credential status, the chosen bank and the enrollment count. */
export function openingStep(configured: boolean, bankName: string, enrollmentCount: number): SetupStep {
  if (!configured) return 1;
  if (bankName !== '') return 2;
  return enrollmentCount > 0 ? 3 : 2;
}

/** The part of a path after its last "/" or "\". */
export function fileNameOf(path: string): string {
  return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}

/** "1 account", "0 accounts", "2 banks"… */
export function countOf(n: number, noun: string): string {
  return `${n} ${noun}${n === 1 ? '' : 's'}`;
}

/**
 * The modal through which the user links banks: the certificate zip and the
 * application id (step 1), the link in the system browser (step 2), and the
 * linked banks (step 3). The native side does the bank work; the dialog
 * drives it and waits for "teller_enrollment_complete".
 */
@Component({
  selector: 'app-teller-setup',
  imports: [HugeiconsIconComponent, IconPipe, Loader],
  templateUrl: './teller-setup.html',
  styleUrls: ['./spinner.css', './teller-setup.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class TellerSetup implements OnInit, OnDestroy {
  private readonly bank = inject(BankLinkService);
  private readonly cache = inject(BudgetCacheService);

  /** The bank picked on the Banks screen; empty for any bank. */
  readonly bankName = input('');
  /** Asks the opener to remove the dialog. */
  readonly closed = output<void>();

  readonly loading = signal(true);
  readonly step = signal<SetupStep>(1);
  readonly configured = signal(false);
  readonly appIdPreview = signal('');
  readonly appId = signal('');
  readonly zipPath = signal('');
  readonly zipFileName = signal('');
  readonly saving = signal(false);
  readonly saveError = signal('');
  readonly vaultSyncing = signal(false);
  readonly vaultSyncDone = signal(false);
  readonly connecting = signal(false);
  readonly connectError = signal('');
  readonly enrollments = signal<TellerEnrollmentSummary[]>([]);
  readonly loadingEnrollments = signal(false);
  readonly loadingAccounts = signal(false);
  readonly removingId = signal<string | null>(null);

  readonly canSave = computed(() => this.zipPath() !== '' && this.appId().trim() !== '');
  readonly linkedLine = computed(() => `${countOf(this.enrollments().length, 'bank')} linked`);

  readonly linkingMessages = LINKING_MESSAGES;
  readonly providerSite = PROVIDER_SITE;
  readonly stepNumbers: readonly SetupStep[] = [1, 2, 3];
  readonly countOf = countOf;

  private readonly timers: ReturnType<typeof setTimeout>[] = [];
  private stopListening: (() => void) | undefined;
  private destroyed = false;

  ngOnInit(): void {
    void this.listen();
    void this.checkStatus();
  }

  ngOnDestroy(): void {
    this.destroyed = true;
    this.stopListening?.();
    for (const timer of this.timers.splice(0)) clearTimeout(timer);
  }

  private async listen(): Promise<void> {
    try {
      const stop = await this.bank.onEnrollmentComplete((event) => void this.linkCompleted(event));
      if (this.destroyed) stop();
      else this.stopListening = stop;
    } catch (err) {
      console.warn('[TellerSetup] cannot listen for bank links:', err);
    }
  }

  private async checkStatus(): Promise<void> {
    this.loading.set(true);
    try {
      const status = await this.bank.credentialStatus();
      this.configured.set(status.configured);
      this.appIdPreview.set(status.appIdPreview);
      let count = 0;
      if (status.configured && this.bankName() === '') count = (await this.loadEnrollments()).length;
      this.step.set(openingStep(status.configured, this.bankName(), count));
    } catch {
      this.step.set(1);
    } finally {
      this.loading.set(false);
    }
  }

  private async loadEnrollments(): Promise<TellerEnrollmentSummary[]> {
    this.loadingEnrollments.set(true);
    try {
      this.enrollments.set(await this.bank.listEnrollments());
    } catch {
      this.enrollments.set([]);
    } finally {
      this.loadingEnrollments.set(false);
    }
    return this.enrollments();
  }

  // ---- step 1 ---------------------------------------------------------------

  openProviderSite(): void {
    this.bank.openProviderSite().catch((err: unknown) => console.warn('[TellerSetup] cannot open the provider site:', err));
  }

  async chooseZip(): Promise<void> {
    try {
      const path = await this.bank.pickCertificateZip();
      if (!path) return;
      this.zipPath.set(path);
      this.zipFileName.set(fileNameOf(path));
      this.saveError.set('');
    } catch (err) {
      // Cancelled or refused: what was chosen before stays.
      console.warn('[TellerSetup] the file dialog failed:', err);
    }
  }

  async save(): Promise<void> {
    if (this.saving() || !this.canSave()) return;
    this.saving.set(true);
    this.saveError.set('');
    try {
      await this.bank.saveCredentials(this.zipPath(), this.appId().trim());
    } catch (err) {
      this.saveError.set(failureText(err, 'Failed to save credentials'));
      this.saving.set(false);
      return;
    }
    this.configured.set(true);
    await this.readPreview();
    await this.backUp(true);
    this.step.set(2);
    this.saving.set(false);
  }

  /** The masked id of the credentials just saved, for step 2; without it step 2 keeps the one it had. */
  private async readPreview(): Promise<void> {
    try {
      this.appIdPreview.set((await this.bank.credentialStatus()).appIdPreview);
    } catch {
      // Only the preview line is missing then.
    }
  }

  /** The cloud backup of the credentials; a failure is only logged, the flow goes on. */
  private async backUp(ensureKey: boolean): Promise<boolean> {
    this.vaultSyncing.set(true);
    try {
      await this.bank.backUpVault(ensureKey);
      this.vaultSyncDone.set(true);
      return true;
    } catch (err) {
      console.warn('[TellerSetup] Vault sync push failed:', err);
      return false;
    } finally {
      this.vaultSyncing.set(false);
    }
  }

  // ---- step 2 ---------------------------------------------------------------

  async connect(): Promise<void> {
    if (this.connecting()) return;
    this.connecting.set(true);
    this.connectError.set('');
    try {
      // Resolves once the browser was asked to open; the link's end comes as an event.
      await this.bank.startConnect();
    } catch (err) {
      this.connecting.set(false);
      this.connectError.set(failureText(err, 'Failed to start bank connection'));
    }
  }

  private async linkCompleted(event: TellerEnrollmentComplete): Promise<void> {
    this.connecting.set(false);
    if (!event?.success) {
      this.connectError.set((event as { error?: string } | null)?.error || 'Bank connection failed. Please try again.');
      return;
    }
    await this.loadEnrollments();
    this.step.set(3);
    if (await this.backUp(false)) this.later(() => this.vaultSyncDone.set(false), SYNCED_BANNER_MS);
    this.loadingAccounts.set(true);
    try {
      await this.cache.refreshAll();
    } catch {
      // The cache reports its own failures.
    } finally {
      this.loadingAccounts.set(false);
    }
  }

  async clearAndStartOver(): Promise<void> {
    if (!this.bank.confirm(CLEAR_QUESTION)) return;
    try {
      await this.bank.clearCredentials();
    } catch {
      return;
    }
    this.configured.set(false);
    this.enrollments.set([]);
    this.appId.set('');
    this.zipPath.set('');
    this.zipFileName.set('');
    this.step.set(1);
    this.reloadFinance();
  }

  // ---- step 3 ---------------------------------------------------------------

  async remove(enrollment: TellerEnrollmentSummary): Promise<void> {
    if (this.removingId() !== null) return;
    // Removing deletes the bank's stored accounts and transactions: ask first.
    if (!this.bank.confirm(removalQuestion(enrollment.institution_name))) return;
    this.removingId.set(enrollment.enrollment_id);
    try {
      await this.bank.removeEnrollment(enrollment.enrollment_id);
      const left = this.enrollments().filter((e) => e.enrollment_id !== enrollment.enrollment_id);
      this.enrollments.set(left);
      if (left.length === 0) this.step.set(2);
      this.reloadFinance();
    } catch {
      // The list stays as it was.
    } finally {
      this.removingId.set(null);
    }
  }

  linkAnother(): void {
    this.connectError.set('');
    this.step.set(2);
  }

  close(): void {
    this.closed.emit();
  }

  onAppIdEnter(): void {
    if (this.canSave()) void this.save();
  }

  private reloadFinance(): void {
    this.cache.purgeAllCaches();
    this.cache.refreshAll().catch(() => undefined);
  }

  private later(action: () => void, ms: number): void {
    this.timers.push(setTimeout(action, ms));
  }
}
