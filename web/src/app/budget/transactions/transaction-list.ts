import { Dashboard, DashboardAccount } from '../../core/finance/finance-results';

/** One row of the budget transaction list. */
export interface ListedTransaction {
  id: string;
  /** Decimal text with the bank's sign. */
  amount: string;
  /** "YYYY-MM-DD". */
  date: string;
  description: string;
  /** "" when the bank gave none. */
  category: string;
  status: string;
  account_id: string;
  /** An explanation request runs for the row. */
  _explaining?: boolean;
  /** The explanation shown under the description. */
  _explanation?: string;
}

/** An account of the account selector. */
export interface AccountOption {
  id: string;
  name: string;
}

/** What the list's filters hold; an empty text means all. */
export interface ListFilters {
  search: string;
  category: string;
  account: string;
}

/** The dashboard's transactions as rows, in the dashboard's order. */
export function listedTransactions(dashboard: Dashboard): ListedTransaction[] {
  return dashboard.transactions.map((tx) => ({
    id: tx.id,
    amount: tx.amount,
    date: tx.date,
    description: tx.description,
    category: tx.category ?? '',
    status: tx.status,
    account_id: tx.account_id,
  }));
}

/** The distinct non-empty categories, sorted. */
export function distinctCategories(rows: readonly ListedTransaction[]): string[] {
  return [...new Set(rows.map((row) => row.category).filter((category) => category !== ''))].sort();
}

/**
 * The selector's accounts: the institution's first four characters, " ..." and the last four digits; the account's
 * name for one without last four digits (imported rows' pseudo account).
 */
export function accountOptions(accounts: readonly DashboardAccount[]): AccountOption[] {
  return accounts.map((account) => ({
    id: account.id,
    name: account.last_four ? `${account.institution.slice(0, 4)} ...${account.last_four}` : account.name,
  }));
}

/** The rows the filters keep: search text in the description (any case), then category, then account. */
export function filterTransactions(rows: readonly ListedTransaction[], filters: ListFilters): ListedTransaction[] {
  const query = filters.search.toLowerCase();
  return rows.filter(
    (row) =>
      (!query || row.description.toLowerCase().includes(query)) &&
      (!filters.category || row.category === filters.category) &&
      (!filters.account || row.account_id === filters.account),
  );
}

/** "2026-11-01" as "11/01/2026", read from the text so that no time zone moves the day. */
export function displayDate(date: string): string {
  const [year, month, day] = date.split('-');
  return day === undefined ? date : `${month}/${day}/${year}`;
}

const MONEY = new Intl.NumberFormat('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 });

/** Whether the amount text is above zero (money in). */
export function isIncoming(amount: string): boolean {
  return Number(amount) > 0;
}

/** "+$12.50" for money in, "$12.50" for money out. */
export function displayAmount(amount: string): string {
  const value = Number(amount) || 0;
  return `${value > 0 ? '+' : ''}$${MONEY.format(Math.abs(value))}`;
}
