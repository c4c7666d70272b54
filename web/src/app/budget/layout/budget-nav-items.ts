import { Route } from '@angular/router';

import { isNavPathActive } from '../../layout/active-state';

/** A screen of the budget area, as a tab or a side navigation item. */
export interface BudgetNavItem {
  label: string;
  path: string;
}

/** The budget area's screens, in tab order. */
export const BUDGET_NAV_ITEMS: readonly BudgetNavItem[] = [
  { label: 'Reports', path: '/wexo-budget/reports' },
  { label: 'Transactions', path: '/wexo-budget/transactions' },
  { label: 'Rules', path: '/wexo-budget/rules' },
];

/**
 * The budget area's screens with a heading of their own: the tabs, and the
 * rollover, which the side navigation alone leads to (without it the top bar
 * would read "Budget / Budget").
 */
export const BUDGET_TITLED_SCREENS: readonly BudgetNavItem[] = [
  ...BUDGET_NAV_ITEMS,
  { label: 'Rollover', path: '/wexo-budget/rollover' },
];

/** The heading of the budget area at `url`: the first titled screen whose path holds it, else "Budget". */
export function budgetPageTitle(url: string, items: readonly BudgetNavItem[] = BUDGET_TITLED_SCREENS): string {
  return items.find((item) => isNavPathActive(item.path, url))?.label ?? 'Budget';
}

/** Every address of the route table that opens a screen ("/a/b"); redirects and the catch-all open none. */
export function screenPaths(routes: readonly Route[], parent = ''): Set<string> {
  const paths = new Set<string>();
  for (const route of routes) {
    if (route.path === undefined || route.path === '**' || route.redirectTo !== undefined) continue;
    const path = route.path ? `${parent}/${route.path}` : parent;
    if (route.component || route.loadComponent) paths.add(path || '/');
    for (const child of screenPaths(route.children ?? [], path)) paths.add(child);
  }
  return paths;
}

/**
 * The items whose screens the route table holds, in their order: a link to a
 * screen that is not built yet would only open the not-found page.
 */
export function itemsWithScreens<T extends { path: string }>(items: readonly T[], routes: readonly Route[]): T[] {
  const paths = screenPaths(routes);
  return items.filter((item) => paths.has(item.path));
}
