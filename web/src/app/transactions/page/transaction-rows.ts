import { Dashboard, DashboardAccount, DashboardTransaction } from '../../core/finance/finance-results';
import { ResolvedIcon } from '../../shared/merchant-icon/merchant-icon.service';

/** One listed transaction, as the transactions screen shows and searches it. */
export interface TransactionRow {
  id: string;
  /** "YYYY-MM-DD". */
  date: string;
  description: string;
  displayName: string;
  category: string;
  /** Signed, with the bank's sign. */
  amount: number;
  isIncome: boolean;
  isPending: boolean;
  accountLabel: string;
  iconUrl: string;
  initials: string;
  color: string;
  domain: string;
  brandFetchAttempted: boolean;
  /**
   * Description, display name, category and account label, lower-cased: what
   * the search looks in. Empty until `searchTextOf` first makes it, so that
   * building a long list does not pay for a search that may never come.
   */
  raw: string;
  /** The dashboard's own display name, when it had one. */
  merchantDisplayName: string;
}

/** The transactions of one day, in the shown order. */
export interface TransactionDateGroup {
  date: string;
  label: string;
  dayTotal: number;
  transactions: TransactionRow[];
}

export interface AccountOption {
  id: string;
  label: string;
}

export interface TransactionFilters {
  searchQuery: string;
  categoryFilter: string;
  accountFilter: string;
  dateFrom: string;
  dateTo: string;
  sortAsc: boolean;
}

export const NO_FILTERS: TransactionFilters = {
  searchQuery: '',
  categoryFilter: '',
  accountFilter: '',
  dateFrom: '',
  dateTo: '',
  sortAsc: false,
};

/** Resolves a description to its merchant's look. */
export type IconResolver = (description: string) => ResolvedIcon;

/** Credit cards and loans report spending as positive amounts, so money in is negative there. */
export function isLiability(account: Pick<DashboardAccount, 'type' | 'subtype'> | undefined): boolean {
  if (!account) return false;
  const type = String(account.type ?? '').toLowerCase();
  return type === 'credit' || type === 'loan' || account.subtype === 'credit_card' || account.subtype === 'line_of_credit';
}

/**
 * "Chase (···1234)"; the account's name for one without last four digits
 * (imported rows' pseudo account); empty for an account the dashboard does
 * not list.
 */
export function accountLabel(account: DashboardAccount | undefined): string {
  if (!account) return '';
  if (!account.last_four) return account.name ?? '';
  return `${account.institution ?? ''} (\u00b7\u00b7\u00b7${account.last_four ?? ''})`;
}

function parseAmount(text: unknown): number {
  const value = Number.parseFloat(String(text ?? ''));
  return Number.isFinite(value) ? value : 0;
}

function searchText(row: Pick<TransactionRow, 'description' | 'displayName' | 'category' | 'accountLabel'>): string {
  return `${row.description} ${row.displayName} ${row.category} ${row.accountLabel}`.toLowerCase();
}

/** The row's search text, made on first use and kept on the row (never empty: it holds the separating spaces). */
export function searchTextOf(row: TransactionRow): string {
  if (row.raw === '') row.raw = searchText(row);
  return row.raw;
}

/**
 * Makes the search texts of `rows` from `from` on for at most `budgetMs`
 * milliseconds; answers where it stopped (`rows.length` when all are made).
 * A list shown at once makes them in slices afterwards, so that the first
 * search does not make them all in one go.
 */
export function makeSearchTexts(rows: readonly TransactionRow[], from: number, budgetMs: number): number {
  const end = performance.now() + budgetMs;
  let at = from;
  while (at < rows.length) {
    searchTextOf(rows[at++]);
    if (at % 1000 === 0 && performance.now() >= end) break;
  }
  return at;
}

/** The resolver asked once per distinct description: a bank repeats the same few merchants. */
export function memoised(resolve: IconResolver): IconResolver {
  const seen = new Map<string, ResolvedIcon>();
  return (text) => {
    let icon = seen.get(text);
    if (!icon) seen.set(text, (icon = resolve(text)));
    return icon;
  };
}

/** Makes the row of each of the dashboard's transactions (by its position); undefined for one without a date. */
export function rowMaker(dashboard: Dashboard, resolveIcon: IconResolver): (tx: DashboardTransaction, position: number) => TransactionRow | undefined {
  const resolve = memoised(resolveIcon);
  // Each account's label and sign rule, made once rather than for each of its rows.
  const accounts = new Map(
    (dashboard.accounts ?? []).map((account) => [account.id, { label: accountLabel(account), liability: isLiability(account) }]),
  );
  const unknownAccount = { label: accountLabel(undefined), liability: isLiability(undefined) };
  return (tx, position) => {
    if (!tx.date) return undefined;
    const account = accounts.get(tx.account_id) ?? unknownAccount;
    const amount = parseAmount(tx.amount);
    const description = tx.description || tx.counterparty_name || 'Unknown';
    const icon = resolve(description);
    const merchantDisplayName = tx.merchant_display_name ?? '';
    return {
      id: tx.id || `${tx.date}-${position}`,
      date: tx.date,
      description,
      displayName: merchantDisplayName || icon.displayName,
      category: tx.category || '',
      amount,
      isIncome: account.liability ? amount < 0 : amount > 0,
      isPending: tx.status === 'pending',
      accountLabel: account.label,
      iconUrl: icon.iconUrl,
      initials: icon.initials,
      color: icon.color,
      domain: icon.domain,
      brandFetchAttempted: false,
      raw: '',
      merchantDisplayName,
    };
  };
}

/** The rows of a dashboard; transactions without a date are left out. */
export function buildRows(dashboard: Dashboard, resolveIcon: IconResolver): TransactionRow[] {
  const make = rowMaker(dashboard, resolveIcon);
  const rows: TransactionRow[] = [];
  (dashboard.transactions ?? []).forEach((tx, position) => {
    const row = make(tx, position);
    if (row) rows.push(row);
  });
  return rows;
}

/** Whether the items with a date come newest first (equal dates in any order), as the dashboards list them. */
export function isNewestFirst(items: readonly { date: string }[]): boolean {
  let last = '';
  for (const item of items) {
    if (!item.date) continue;
    if (last !== '' && item.date > last) return false;
    last = item.date;
  }
  return true;
}

/**
 * Gives a row its look again, the resolver's name now winning over the
 * dashboard's, and answers the row; a new list of the answered rows lets what
 * reads the list see the change. The row is changed in place: over a long
 * history a copy of every row cost as much as building the list.
 */
export function rowRelooker(resolveIcon: IconResolver): (row: TransactionRow) => TransactionRow {
  const resolve = memoised(resolveIcon);
  return (row) => {
    const icon = resolve(row.description);
    // The display name is in the search text, which is made again when next searched.
    if (row.displayName !== icon.displayName) row.raw = '';
    row.displayName = icon.displayName;
    row.iconUrl = icon.iconUrl;
    row.initials = icon.initials;
    row.color = icon.color;
    row.domain = icon.domain;
    return row;
  };
}

export function accountOptions(dashboard: Dashboard): AccountOption[] {
  return (dashboard.accounts ?? []).map((account) => ({ id: account.id, label: accountLabel(account) }));
}

export function distinctCategories(rows: TransactionRow[]): string[] {
  const categories = new Set<string>();
  for (const row of rows) if (row.category !== '') categories.add(row.category);
  return [...categories].sort();
}

/** One formatter for every label: `toLocaleDateString` builds a new one per call, which costs ~1 ms each. */
const DAY_LABEL = new Intl.DateTimeFormat('en-US', { month: 'long', day: 'numeric', year: 'numeric' });

/** "December 14, 2026" for "2026-12-14", read at local midnight of that day. */
export function dayLabel(date: string): string {
  const [year, month, day] = date.split('-').map(Number);
  return DAY_LABEL.format(new Date(year, month - 1, day));
}

/** "YYYY-MM-DD" of the local calendar day of `date`. */
export function localDateKey(date: Date): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/** The rows in either date order, each made when first asked for and kept per list, since every filter change needs one. */
const ordersByList = new WeakMap<TransactionRow[], { asc?: TransactionRow[]; desc?: TransactionRow[] }>();

/** The runs of one date in the opposite order, each run's rows in their own order. */
function daysReversed(rows: TransactionRow[]): TransactionRow[] {
  const out: TransactionRow[] = [];
  let end = rows.length;
  while (end > 0) {
    let start = end - 1;
    while (start > 0 && rows[start - 1].date === rows[end - 1].date) start--;
    for (let i = start; i < end; i++) out.push(rows[i]);
    end = start;
  }
  return out;
}

const byDate = (a: TransactionRow, b: TransactionRow) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0);

/** The rows by date, newest first unless `asc`; rows of one date keep the dashboard's order either way. */
function inDateOrder(rows: TransactionRow[], asc: boolean): TransactionRow[] {
  let orders = ordersByList.get(rows);
  if (!orders) ordersByList.set(rows, (orders = {}));
  // The dashboards list newest first: that list is its own newest-first order, and turning its days around,
  // one pass, gives the other, where a sort would take many.
  if (asc) return (orders.asc ??= isNewestFirst(rows) ? daysReversed(rows) : [...rows].sort(byDate));
  return (orders.desc ??= isNewestFirst(rows) ? rows : daysReversed([...rows].sort(byDate)));
}

const labels = new Map<string, string>();

/** The shown rows: searched, filtered, sorted by date (stable) and grouped by day. */
export function filterAndGroup(
  rows: TransactionRow[],
  filters: TransactionFilters,
  options: AccountOption[],
): { groups: TransactionDateGroup[]; count: number } {
  const query = filters.searchQuery.trim().toLowerCase();
  const account = filters.accountFilter ? options.find((option) => option.id === filters.accountFilter) : undefined;
  const groups: TransactionDateGroup[] = [];
  let count = 0;
  for (const row of inDateOrder(rows, filters.sortAsc)) {
    if (query !== '' && !searchTextOf(row).includes(query)) continue;
    if (filters.categoryFilter !== '' && row.category !== filters.categoryFilter) continue;
    if (account && row.accountLabel !== account.label) continue;
    if (filters.dateFrom !== '' && row.date < filters.dateFrom) continue;
    if (filters.dateTo !== '' && row.date > filters.dateTo) continue;
    let group = groups[groups.length - 1];
    if (!group || group.date !== row.date) {
      let label = labels.get(row.date);
      if (label === undefined) labels.set(row.date, (label = dayLabel(row.date)));
      group = { date: row.date, label, dayTotal: 0, transactions: [] };
      groups.push(group);
    }
    group.transactions.push(row);
    group.dayTotal += row.amount;
    count++;
  }
  return { groups, count };
}

const MONEY = new Intl.NumberFormat('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 });

/** "$1,234.50", "-$3.00". */
export function fmtMoney(value: number): string {
  return `${value < 0 ? '-' : ''}$${MONEY.format(Math.abs(value))}`;
}
