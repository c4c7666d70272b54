import { moneyText } from '../../core/finance/money-text';
import { ManualAccount, ManualAccountDraft, ManualValuation } from '../../core/native/commands';

/** The kinds the form offers, in order. */
export const ACCOUNT_KINDS = [
  { value: 'asset_property', label: 'Property (Asset)' },
  { value: 'asset_vehicle', label: 'Vehicle (Asset)' },
  { value: 'asset_cash', label: 'Cash / Savings (Asset)' },
  { value: 'liability_mortgage', label: 'Mortgage (Liability)' },
  { value: 'liability_loan', label: 'Loan (Liability)' },
  { value: 'liability_other', label: 'Other (Liability)' },
];

/** A valuation as listed: the date may come as `effective_date` or `date`. */
export type ListedValuation = Partial<Pick<ManualValuation, 'effective_date' | 'date'>> & { value: number };

/** A manual account as the screen shows it, with its valuations in the order received. */
export type ListedAccount = Partial<ManualAccount> & { account_id: string; history: ListedValuation[] };

/** One entry of `manual_accounts_list`: wrapped with its history, or a bare account without one. */
export type ListEntry = { account: ManualAccount; history?: ListedValuation[] } | ManualAccount;

/** A total above the list. */
export interface ManualStatCard {
  label: string;
  value: number;
  sub: string;
  icon: string;
  negative: boolean;
}

/** Kinds that begin with "asset" are assets; every other kind counts as a liability. */
export function isAsset(kind: string | undefined): boolean {
  return (kind ?? '').startsWith('asset');
}

/** The kind's label, or the kind itself when the form does not offer it. */
export function kindLabel(kind: string | undefined): string {
  return ACCOUNT_KINDS.find((k) => k.value === kind)?.label ?? kind ?? '';
}

/** The list's entries as flat accounts, each with its history (empty for a bare entry). */
export function flattenAccounts(entries: readonly ListEntry[] | null | undefined): ListedAccount[] {
  return (entries ?? []).map((entry) =>
    'account' in entry && entry.account
      ? { ...entry.account, history: entry.history ?? [] }
      : { ...(entry as ManualAccount), history: [] },
  );
}

/** Net worth, total assets and total liabilities of the accounts; a missing value counts 0. */
export function manualStatCards(accounts: readonly ListedAccount[]): ManualStatCard[] {
  const value = (a: ListedAccount) => Number(a.current_value) || 0;
  const assets = accounts.filter((a) => isAsset(a.account_kind));
  const liabilities = accounts.filter((a) => !isAsset(a.account_kind));
  const assetTotal = assets.reduce((sum, a) => sum + value(a), 0);
  const liabilityTotal = liabilities.reduce((sum, a) => sum + value(a), 0);
  const netWorth = assetTotal - liabilityTotal;
  return [
    { label: 'Net Worth', value: netWorth, sub: `${accounts.length} accounts`, icon: 'wallet', negative: netWorth < 0 },
    { label: 'Total Assets', value: assetTotal, sub: `${assets.length} accounts`, icon: 'trending-up', negative: false },
    { label: 'Total Liabilities', value: liabilityTotal, sub: `${liabilities.length} accounts`, icon: 'trending-down', negative: true },
  ];
}

/** "$1,234.50" of the magnitude; the net worth card passes `signed` to keep a "-". */
export function manualMoney(value: number, signed = false): string {
  return signed ? moneyText(value) : moneyText(Math.abs(value));
}

const SHORT_DATE = new Intl.DateTimeFormat('en-US', { month: 'short', day: 'numeric', year: 'numeric' });

/** The store's own time texts ("2026-12-14 18:30:00") carry no zone and are in UTC. */
const STORE_TIME = /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}(:\d{2})?$/;

/** "Dec 14, 2026" of a time text, in local time; the text itself when it cannot be read. */
export function updatedLabel(updatedAt: string): string {
  const time = new Date(STORE_TIME.test(updatedAt) ? `${updatedAt.replace(' ', 'T')}Z` : updatedAt);
  return Number.isNaN(time.getTime()) ? updatedAt : SHORT_DATE.format(time);
}

/** A new account's form. */
export function newAccountForm(): ManualAccountDraft {
  return { name: '', account_kind: 'asset_property', current_value: 0, institution: '', notes: '' };
}
