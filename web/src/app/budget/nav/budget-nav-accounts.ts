import { AccountFields, accountFields, firstNonEmpty } from '../../core/finance/account-fields';
import { isDebtAccount } from '../../core/finance/finance-getters';
import { Dashboard, DashboardAccount } from '../../core/finance/finance-results';
import { moneyText } from '../../core/finance/money-text';

/** A side navigation item of the budget area. */
export interface BudgetSideItem {
  id: string;
  label: string;
  /** A name of the icon registry. */
  icon: string;
  path: string;
}

/** The side navigation's items, before those without a screen are left out. */
export const BUDGET_SIDE_ITEMS: readonly BudgetSideItem[] = [
  { id: 'reports', label: 'Reports', icon: 'bar-chart-3', path: '/wexo-budget/reports' },
  { id: 'rollover', label: 'Rollover', icon: 'repeat', path: '/wexo-budget/rollover' },
];

/** A linked account as the side navigation lists it. */
export interface BudgetNavAccount extends AccountFields {
  /** The balance the bank reports, null when it gave none. */
  balance: number | null;
}

/**
 * The balance shown for an account: the ledger balance (else the available
 * one) of what is owed on a card or loan, the available balance (else the
 * ledger one) of any other account; null when the bank gave neither, or
 * only text that is no number.
 */
export function navBalance(account: Pick<DashboardAccount, 'type' | 'subtype' | 'balance_available' | 'balance_ledger'>): number | null {
  const text = isDebtAccount(account)
    ? firstNonEmpty(account.balance_ledger, account.balance_available)
    : firstNonEmpty(account.balance_available, account.balance_ledger);
  if (text === null) return null;
  const value = Number(text);
  return Number.isFinite(value) ? value : null;
}

/** The dashboard's accounts, in its order, each with the balance it shows. */
export function budgetNavAccounts(dashboard: Dashboard): BudgetNavAccount[] {
  return dashboard.accounts.map((account) => ({ ...accountFields(account), balance: navBalance(account) }));
}

/** "Brow ···1234": the institution's first four characters and the account's last four digits. */
export function navAccountLabel(account: Pick<BudgetNavAccount, 'institution' | 'last_four'>): string {
  return `${account.institution.slice(0, 4)} ···${account.last_four}`;
}

/** A balance as the navigation writes it: "--" when there is none, else the signed money text. */
export function navMoneyText(balance: number | null): string {
  return balance === null ? '--' : moneyText(balance);
}
