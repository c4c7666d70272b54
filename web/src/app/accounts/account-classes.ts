/**
 * The accounts screen's reading of the dashboard: each account's balance and
 * class, the assets, liabilities and net worth, the class groups and the
 * summary's categories. Pure functions over the dashboard's records.
 */

import { AccountFields, accountFields, firstNonEmpty } from '../core/finance/account-fields';
import { DashboardAccount } from '../core/finance/finance-results';
import { ManualAccount } from '../core/native/commands';

export type AccountClassKey = 'credit' | 'cash' | 'investment' | 'loan' | 'other';

/** A kind of account: its label, icon, whether its balance is owed, and which accounts it takes. */
interface AccountClass {
  key: AccountClassKey;
  label: string;
  icon: string;
  liability: boolean;
  types: readonly string[];
  subtypes: readonly string[];
}

/** Checked in this order: the first class whose type or subtype matches takes the account. */
const ACCOUNT_CLASSES: readonly AccountClass[] = [
  { key: 'credit', label: 'Credit', icon: 'credit-card', liability: true, types: ['credit'], subtypes: ['credit_card', 'line_of_credit'] },
  { key: 'cash', label: 'Cash', icon: 'wallet', liability: false, types: ['depository'], subtypes: ['checking', 'savings', 'money_market'] },
  { key: 'investment', label: 'Investments', icon: 'trending-up', liability: false, types: ['investment'], subtypes: ['brokerage', '401k', 'ira'] },
  { key: 'loan', label: 'Loans', icon: 'landmark', liability: true, types: ['loan'], subtypes: ['mortgage', 'student', 'auto'] },
];
const OTHER_CLASS: AccountClass = { key: 'other', label: 'Other', icon: 'piggy-bank', liability: false, types: [], subtypes: [] };

/** The order in which the class groups are listed. */
const GROUP_ORDER: readonly AccountClassKey[] = ['cash', 'credit', 'investment', 'loan', 'other'];

export const ASSET_COLORS = ['#00ab9a', '#f10065', '#f59e0b', '#8b5cf6'];
export const LIABILITY_COLORS = ['#f87171', '#fb923c', '#f472b6'];

/** One dashboard account as the screen lists it. */
export interface AccountEntry extends AccountFields {
  /** The balance that counts; 0 when the bank gave none. */
  balance: number;
  /** The bank gave some balance text. */
  hasBalance: boolean;
}

function classOf(account: Pick<AccountEntry, 'type' | 'subtype'>): AccountClass {
  const type = account.type.toLowerCase();
  const subtype = account.subtype.toLowerCase();
  return ACCOUNT_CLASSES.find((c) => c.types.includes(type) || c.subtypes.includes(subtype)) ?? OTHER_CLASS;
}

/** Whether what the account shows is owed (a credit or a loan class account). */
export function isLiability(account: Pick<AccountEntry, 'type' | 'subtype'>): boolean {
  return classOf(account).liability;
}

/**
 * The account's record with its balance: the ledger balance (else the
 * available one) of a card or loan, the available (else the ledger) one of
 * any other; 0 when neither is given or the text is no number.
 */
export function accountEntry(account: DashboardAccount): AccountEntry {
  const fields = accountFields(account);
  const available = account.balance_available ?? '';
  const ledger = account.balance_ledger ?? '';
  const owed = fields.type === 'credit' || fields.type === 'loan' || fields.subtype === 'credit_card';
  const value = Number((owed ? firstNonEmpty(ledger, available) : firstNonEmpty(available, ledger)) ?? '0');
  return {
    ...fields,
    balance: Number.isFinite(value) ? value : 0,
    hasBalance: firstNonEmpty(available, ledger) !== null,
  };
}

export interface AccountTotals {
  totalAssets: number;
  totalLiabilities: number;
  netWorth: number;
  assetsPercent: number;
  liabilitiesPercent: number;
  assetCount: number;
  liabilityCount: number;
}

/** Assets, liabilities (magnitudes of what is owed) and net worth over the accounts that have a balance. */
export function accountTotals(entries: readonly AccountEntry[]): AccountTotals {
  let totalAssets = 0;
  let totalLiabilities = 0;
  let assetCount = 0;
  let liabilityCount = 0;
  for (const entry of entries) {
    const owed = isLiability(entry);
    if (owed) liabilityCount += 1;
    else assetCount += 1;
    if (!entry.hasBalance) continue;
    if (owed) totalLiabilities += Math.abs(entry.balance);
    else totalAssets += entry.balance;
  }
  const sum = totalAssets + totalLiabilities;
  return {
    totalAssets,
    totalLiabilities,
    netWorth: totalAssets - totalLiabilities,
    assetsPercent: sum === 0 ? 50 : (totalAssets / sum) * 100,
    liabilitiesPercent: sum === 0 ? 50 : (totalLiabilities / sum) * 100,
    assetCount,
    liabilityCount,
  };
}

export interface SummaryCategory {
  label: string;
  color: string;
  amount: number;
}

/** Per class label, what the accounts with a balance add on each side, coloured in order of first appearance. */
export function summaryCategories(entries: readonly AccountEntry[]): { assets: SummaryCategory[]; liabilities: SummaryCategory[] } {
  const assets: SummaryCategory[] = [];
  const liabilities: SummaryCategory[] = [];
  for (const entry of entries) {
    if (!entry.hasBalance) continue;
    const accountClass = classOf(entry);
    const side = accountClass.liability ? liabilities : assets;
    const palette = accountClass.liability ? LIABILITY_COLORS : ASSET_COLORS;
    const amount = accountClass.liability ? Math.abs(entry.balance) : entry.balance;
    const found = side.find((category) => category.label === accountClass.label);
    if (found) found.amount += amount;
    else side.push({ label: accountClass.label, color: palette[side.length % palette.length], amount });
  }
  return { assets, liabilities };
}

export interface InstitutionGroup {
  name: string;
  enrollment_id: string;
  accounts: AccountEntry[];
}

export interface TypeGroup {
  key: AccountClassKey;
  label: string;
  icon: string;
  /** The sum of the balances; minus its magnitude for a liability group. */
  total: number;
  isLiability: boolean;
  expanded: boolean;
  institutions: InstitutionGroup[];
}

/**
 * One group per class present, in the screen's order, its accounts grouped
 * by enrollment (else institution name). `expanded` holds the open state
 * kept from the groups before; a new group starts open.
 */
export function typeGroups(entries: readonly AccountEntry[], expanded: ReadonlyMap<AccountClassKey, boolean> = new Map()): TypeGroup[] {
  const groups: TypeGroup[] = [];
  for (const key of GROUP_ORDER) {
    const members = entries.filter((entry) => classOf(entry).key === key);
    if (members.length === 0) continue;
    const accountClass = key === 'other' ? OTHER_CLASS : ACCOUNT_CLASSES.find((c) => c.key === key)!;
    const institutions: InstitutionGroup[] = [];
    for (const entry of members) {
      const groupKey = entry.enrollment_id || entry.institution;
      const found = institutions.find((group) => (group.enrollment_id || group.name) === groupKey);
      if (found) found.accounts.push(entry);
      else institutions.push({ name: entry.institution, enrollment_id: entry.enrollment_id, accounts: [entry] });
    }
    const sum = members.reduce((total, entry) => total + entry.balance, 0);
    groups.push({
      key,
      label: accountClass.label,
      icon: accountClass.icon,
      total: accountClass.liability ? -Math.abs(sum) : sum,
      isLiability: accountClass.liability,
      expanded: expanded.get(key) ?? true,
      institutions,
    });
  }
  return groups;
}

/** "checking" as "Checking", "credit_card" as "Credit Card". */
export function titleCase(subtype: string): string {
  return subtype
    .split(/[_\s]+/)
    .filter((word) => word !== '')
    .map((word) => word.charAt(0).toUpperCase() + word.slice(1).toLowerCase())
    .join(' ');
}

/** "1 institution", "2 institutions". */
export function institutionCount(count: number): string {
  return `${count} institution${count === 1 ? '' : 's'}`;
}

/** The banner over failed accounts: "1 account didn't load. Showing last known balance. ", with "s" for more. */
export function failedAccountsText(count: number): string {
  const plural = count === 1 ? '' : 's';
  return `${count === 1 ? '1 account' : `${count} accounts`} didn't load. Showing last known balance${plural}. `;
}

/** The account type and subtype that each manual account kind is listed under; another kind is an "other" asset or liability. */
const MANUAL_KIND_TYPES: Readonly<Record<string, { type: string; subtype: string }>> = {
  asset_cash: { type: 'depository', subtype: 'savings' },
  asset_property: { type: 'other', subtype: 'property' },
  asset_vehicle: { type: 'other', subtype: 'vehicle' },
  liability_mortgage: { type: 'loan', subtype: 'mortgage' },
  liability_loan: { type: 'loan', subtype: 'loan' },
  liability_credit: { type: 'credit', subtype: 'credit_card' },
};

/**
 * A manual account as an account row of the dashboard's form, so that the
 * screen lists and totals it with the others: its current value is its
 * balance (what is owed, for a liability), its institution "Manual account"
 * when it names none, and it has no enrollment.
 */
export function manualAccountRow(account: ManualAccount): DashboardAccount {
  const kind = account.account_kind;
  const typed = MANUAL_KIND_TYPES[kind] ?? { type: kind.startsWith('liability_') ? 'loan' : 'other', subtype: kind.replace(/^(asset|liability)_/, '') };
  const value = Number.isFinite(account.current_value) ? String(account.current_value) : null;
  return {
    id: `manual:${account.account_id}`,
    name: account.name,
    type: typed.type,
    subtype: typed.subtype,
    last_four: '',
    institution: account.institution || 'Manual account',
    enrollment_id: '',
    balance_available: value,
    balance_ledger: value,
  };
}

/** Errors of a device without the bank certificate, which pairing with the main device mends. */
export function isMissingCertificate(error: string): boolean {
  const lower = error.toLowerCase();
  return ['teller certificate not configured', 'teller key not configured', 'teller credentials not configured'].some((t) =>
    lower.includes(t),
  );
}
