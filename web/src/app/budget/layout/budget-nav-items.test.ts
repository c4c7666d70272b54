import { budgetPageTitle } from './budget-nav-items';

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
    expect(budgetPageTitle('/wexo-budget/transactions?account=a1')).toBe('Transactions');
  });
});
