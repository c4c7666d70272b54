import { Component } from '@angular/core';
import { Routes } from '@angular/router';

import { budgetPageTitle, itemsWithScreens, screenPaths } from './budget-nav-items';

@Component({ selector: 'app-screen-stub', template: '' })
class Screen {}

describe('budget page title', () => {
  it('names the tab whose path holds the address, else "Budget"', () => {
    const items = [
      { label: 'Reports', path: '/wexo-budget/reports' },
      { label: 'Rules', path: '/wexo-budget/rules' },
    ];
    const cases: [string, string][] = [
      ['/wexo-budget/rules', 'Rules'],
      ['/wexo-budget/rules?x=1', 'Rules'],
      ['/wexo-budget/reports/month', 'Reports'],
      ['/wexo-budget/rulesets', 'Budget'],
      ['/wexo-budget', 'Budget'],
    ];
    for (const [url, title] of cases) expect(budgetPageTitle(url, items)).withContext(url).toBe(title);
    expect(budgetPageTitle('/wexo-budget/rules')).toBe('Rules');
    expect(budgetPageTitle('/wexo-budget/reports')).toBe('Reports');
    expect(budgetPageTitle('/wexo-budget/transactions?account=a1')).toBe('Transactions');
    expect(budgetPageTitle('/wexo-budget/rollover')).toBe('Rollover');
  });
});

describe('budget items with screens', () => {
  const routes: Routes = [
    { path: 'login', component: Screen },
    {
      path: '',
      component: Screen,
      children: [
        {
          path: 'wexo-budget',
          component: Screen,
          children: [
            { path: '', redirectTo: 'rules', pathMatch: 'full' },
            { path: 'rules', component: Screen },
            { path: 'accounts', redirectTo: '/wexo-accounts' },
            { path: 'reports', loadComponent: () => Promise.resolve(Screen) },
          ],
        },
      ],
    },
    { path: '**', component: Screen },
  ];

  it('knows the addresses that open a screen, and no redirect or catch-all', () => {
    expect([...screenPaths(routes)].sort()).toEqual(['/', '/login', '/wexo-budget', '/wexo-budget/reports', '/wexo-budget/rules']);
  });

  it('keeps the items whose screen exists, in their order', () => {
    const items = [
      { label: 'Reports', path: '/wexo-budget/reports' },
      { label: 'Rollover', path: '/wexo-budget/rollover' },
      { label: 'Accounts', path: '/wexo-budget/accounts' },
      { label: 'Rules', path: '/wexo-budget/rules' },
    ];
    expect(itemsWithScreens(items, routes).map((item) => item.label)).toEqual(['Reports', 'Rules']);
  });
});
