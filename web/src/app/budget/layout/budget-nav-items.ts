import { isNavPathActive } from '../../layout/active-state';

/** A tab of the budget area. */
export interface BudgetNavItem {
  label: string;
  path: string;
}

/** The budget area's screens, in tab order. */
export const BUDGET_NAV_ITEMS: readonly BudgetNavItem[] = [
  { label: 'Transactions', path: '/wexo-budget/transactions' },
  { label: 'Rules', path: '/wexo-budget/rules' },
];

/** The heading of the budget area at `url`: the first tab whose path holds it, else "Budget". */
export function budgetPageTitle(url: string, items: readonly BudgetNavItem[] = BUDGET_NAV_ITEMS): string {
  return items.find((item) => isNavPathActive(item.path, url))?.label ?? 'Budget';
}
