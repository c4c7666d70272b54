import { ChangeDetectionStrategy, Component, OnInit, computed, inject, signal } from '@angular/core';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { TransactionService } from '../../core/finance/transaction.service';
import { ManualAccountDraft } from '../../core/native/commands';
import { IconPipe } from '../../shared/icon/icon.pipe';
import { Label } from '../../shared/label/label';
import { Loader } from '../../shared/loader/loader';
import { ToastService } from '../../shared/toast/toast.service';
import { localDateKey } from '../../transactions/page/transaction-rows';
import {
  ACCOUNT_KINDS,
  ListEntry,
  ListedAccount,
  flattenAccounts,
  isAsset,
  kindLabel,
  manualMoney,
  manualStatCards,
  newAccountForm,
  updatedLabel,
} from './manual-account-list';

export const LOADING_MESSAGES = [
  'Counting up the cash and assets…',
  'Sorting properties from playthings…',
  'Almost there — hang tight…',
];

/** What each account's card remembers between loads. */
export interface AccountView {
  showHistory: boolean;
  showAddValuation: boolean;
  newValue: number;
  /** "YYYY-MM-DD". */
  newDate: string;
}

function freshView(): AccountView {
  return { showHistory: false, showAddValuation: false, newValue: 0, newDate: localDateKey(new Date()) };
}

/**
 * Assets and liabilities that no bank reports, with a dated valuation
 * history and their net worth. Every change goes to the native side and the
 * list is read again; results and failures are told by toasts.
 */
@Component({
  selector: 'app-manual-accounts',
  imports: [HugeiconsIconComponent, IconPipe, Label, Loader],
  templateUrl: './manual-accounts.html',
  styleUrls: ['../../transactions/transaction-screens.css', '../../shared/finance-screen.css', './manual-accounts.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class ManualAccounts implements OnInit {
  private readonly transactions = inject(TransactionService);
  private readonly toasts = inject(ToastService);

  protected readonly loadingMessages = LOADING_MESSAGES;
  protected readonly kinds = ACCOUNT_KINDS;
  protected readonly isAsset = isAsset;
  protected readonly kindLabel = kindLabel;
  protected readonly money = manualMoney;
  protected readonly updatedLabel = updatedLabel;
  /** A kind the form does not offer (one stored by another client) stays chosen as it is. */
  protected readonly isKnownKind = (kind: string) => ACCOUNT_KINDS.some((k) => k.value === kind);

  readonly accounts = signal<ListedAccount[]>([]);
  readonly loading = signal(true);
  readonly showForm = signal(false);
  readonly editing = signal<ManualAccountDraft>(newAccountForm());
  readonly deleteTarget = signal<ListedAccount | null>(null);
  readonly views = signal<ReadonlyMap<string, AccountView>>(new Map());
  readonly statCards = computed(() => manualStatCards(this.accounts()));

  ngOnInit(): void {
    void this.load();
  }

  /** Reads the list again; views of accounts that are gone are dropped, the others kept. */
  async load(): Promise<void> {
    this.loading.set(true);
    try {
      const answer = await this.transactions.manualAccountsList();
      this.accounts.set(flattenAccounts(answer?.accounts as ListEntry[] | undefined));
    } catch (err) {
      this.accounts.set([]);
      console.error('[ManualAccounts] Failed to load:', err);
      this.toasts.error('Failed to load manual accounts.');
    } finally {
      const ids = new Set(this.accounts().map((a) => a.account_id));
      this.views.update((views) => new Map([...views].filter(([id]) => ids.has(id))));
      this.loading.set(false);
    }
  }

  // ---- the form --------------------------------------------------------------

  openNew(): void {
    this.editing.set(newAccountForm());
    this.showForm.set(true);
  }

  openEdit(account: ListedAccount): void {
    const { history: _history, ...fields } = account;
    this.editing.set({ ...fields } as ManualAccountDraft);
    this.showForm.set(true);
  }

  closeForm(): void {
    this.showForm.set(false);
  }

  setField<K extends keyof ManualAccountDraft>(key: K, value: ManualAccountDraft[K]): void {
    this.editing.update((form) => ({ ...form, [key]: value }));
  }

  /** Sends the form as it is; the native side refuses a missing name or kind. */
  async save(): Promise<void> {
    const form = this.editing();
    const existing = form.account_id !== undefined && form.account_id !== '';
    try {
      await this.transactions.manualAccountsUpsert(form);
    } catch (err) {
      console.error('[ManualAccounts] Save failed:', err);
      this.toasts.error('Failed to save account.');
      return;
    }
    this.showForm.set(false);
    await this.load();
    this.toasts.success(existing ? 'Account updated' : 'Account added');
  }

  // ---- deleting --------------------------------------------------------------

  askDelete(account: ListedAccount): void {
    this.deleteTarget.set(account);
  }

  cancelDelete(): void {
    this.deleteTarget.set(null);
  }

  async confirmDelete(): Promise<void> {
    const target = this.deleteTarget();
    if (!target) return;
    try {
      await this.transactions.manualAccountsDelete(target.account_id);
    } catch (err) {
      console.error('[ManualAccounts] Delete failed:', err);
      this.toasts.error('Failed to delete account.');
      return;
    }
    this.deleteTarget.set(null);
    await this.load();
    this.toasts.success(`Deleted ${target.name || 'account'}`);
  }

  // ---- valuations ------------------------------------------------------------

  protected viewOf(id: string): AccountView {
    return this.views().get(id) ?? freshView();
  }

  updateView(id: string, change: Partial<AccountView>): void {
    this.views.update((views) => new Map(views).set(id, { ...this.viewOf(id), ...change }));
  }

  async addValuation(account: ListedAccount): Promise<void> {
    const view = this.viewOf(account.account_id);
    try {
      await this.transactions.manualAccountsHistoryAdd(account.account_id, view.newValue, view.newDate);
    } catch (err) {
      console.error('[ManualAccounts] Add history failed:', err);
      this.toasts.error('Failed to add valuation.');
      return;
    }
    await this.load();
    this.toasts.success('Valuation added');
  }

  protected valueOf(event: Event): string {
    return (event.target as HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement).value;
  }

  protected numberOf(event: Event): number {
    return (event.target as HTMLInputElement).valueAsNumber;
  }
}
