import { Injectable, inject, signal } from '@angular/core';

import { TellerEnrollmentComplete, TellerEnrollmentSummary } from '../core/native/commands';
import { DesktopService } from '../core/native/desktop.service';
import { PROVIDER_SITE } from './bank-catalog';
import { Institution, mapInstitutions } from './bank-entries';

/** The native side's status of the bank credentials. */
export interface BankCredentialStatus {
  configured: boolean;
  /** The masked application id; empty without one. */
  appIdPreview: string;
}

/**
 * The bank commands of the native side as the bank dialog and the Banks
 * screen use them: credentials, the link in the browser, enrollments and the
 * institution list. Failures reject with the native error text.
 */
@Injectable({ providedIn: 'root' })
export class BankLinkService {
  private readonly desktop = inject(DesktopService);
  private readonly institutionList = signal<readonly Institution[]>([]);

  private readonly institutionFailure = signal('');
  private readonly loadingInstitutions = signal(false);

  /** The provider's banks as last loaded; kept for the whole page, also when the Banks screen is re-created. */
  readonly institutions = this.institutionList.asReadonly();
  /** Why the last load of the banks failed; empty when it succeeded or none was made. */
  readonly institutionsError = this.institutionFailure.asReadonly();
  /** True while the banks are being loaded. */
  readonly institutionsLoading = this.loadingInstitutions.asReadonly();

  async credentialStatus(): Promise<BankCredentialStatus> {
    const status = await this.desktop.invoke('teller_has_credentials', {});
    return { configured: status?.configured ?? false, appIdPreview: status?.app_id_preview ?? '' };
  }

  async listEnrollments(): Promise<TellerEnrollmentSummary[]> {
    const answer = await this.desktop.invoke('teller_list_enrollments', {});
    return answer?.enrollments ?? [];
  }

  /**
   * Loads the provider's banks into `institutions`. An empty or failed answer
   * keeps the list loaded before; a failure is logged and its text kept in
   * `institutionsError` until the next load succeeds.
   */
  async loadInstitutions(): Promise<readonly Institution[]> {
    this.loadingInstitutions.set(true);
    try {
      const mapped = mapInstitutions(await this.desktop.invoke('teller_list_institutions', {}));
      if (mapped.length > 0) this.institutionList.set(mapped);
      this.institutionFailure.set('');
    } catch (err) {
      console.warn('[Connections] institution list failed:', err);
      this.institutionFailure.set(err instanceof Error ? err.message : String(err));
    } finally {
      this.loadingInstitutions.set(false);
    }
    return this.institutionList();
  }

  /** The open dialog for one certificate zip; the chosen path, or undefined when cancelled. */
  async pickCertificateZip(): Promise<string | undefined> {
    const [path] = await this.desktop.pickFiles({
      multiple: false,
      filters: [{ name: 'Teller Certificate', extensions: ['zip'] }],
    });
    return path || undefined;
  }

  openProviderSite(): Promise<unknown> {
    return this.desktop.openExternal(PROVIDER_SITE.url);
  }

  saveCredentials(zipPath: string, appId: string): Promise<unknown> {
    return this.desktop.invoke('teller_save_credentials', { zip_path: zipPath, app_id: appId });
  }

  /** Backs the vault up to the cloud; with `ensureKey`, makes sure the backup key exists first. */
  async backUpVault(ensureKey: boolean): Promise<void> {
    if (ensureKey) await this.desktop.invoke('vault_ensure_key', {});
    await this.desktop.invoke('vault_sync_push', {});
  }

  /** Opens the bank link in the browser; its end comes as "teller_enrollment_complete". */
  startConnect(): Promise<unknown> {
    return this.desktop.invoke('teller_start_connect', {});
  }

  /** Calls `handler` with every completed or failed link; resolves with the function that stops it. */
  onEnrollmentComplete(handler: (event: TellerEnrollmentComplete) => void): Promise<() => void> {
    return this.desktop.listen<TellerEnrollmentComplete>('teller_enrollment_complete', handler);
  }

  /** Removes one linked bank and the data stored from it. */
  removeEnrollment(enrollmentId: string): Promise<unknown> {
    return this.desktop.invoke('teller_remove_enrollment', { enrollment_id: enrollmentId });
  }

  /** Deletes the certificate, the key, the application id and every enrollment. */
  clearCredentials(): Promise<unknown> {
    return this.desktop.invoke('teller_clear_credentials', {});
  }

  /**
   * Asks the user a yes-or-no question with the web view's confirmation
   * dialog. The host's message dialog has only an OK button, so it cannot
   * carry a question that must be answerable with No.
   */
  confirm(message: string): boolean {
    return window.confirm(message);
  }
}

/** A failure's text: a plain string as it came, else its message, else `fallback`. */
export function failureText(err: unknown, fallback: string): string {
  if (typeof err === 'string' && err !== '') return err;
  if (err instanceof Error && err.message) return err.message;
  const message = (err as { message?: unknown } | null)?.message;
  return typeof message === 'string' && message !== '' ? message : fallback;
}
