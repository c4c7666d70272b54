import { Dashboard, DashboardAccount, DashboardTransaction } from '../core/finance/finance-results';
import { Goal } from '../goals/goal-model';
import { plannerCsv, plannerCsvFileName } from './planner-csv';
import {
  MonthInput,
  PlannerSection,
  buildMonth,
  parseBudget,
  plannerMoney,
  plannerTotals,
  shiftMonth,
  suggestion,
  watchList,
} from './planner-month';

const CHECKING = { id: 'chk', name: 'Checking', type: 'depository', subtype: 'checking' } as DashboardAccount;
const CARD = { id: 'cc', name: 'Card', type: 'credit', subtype: 'credit_card' } as DashboardAccount;
const SAVINGS = { id: 'sav', name: 'Rainy Day', type: 'depository', subtype: 'savings' } as DashboardAccount;
const BROKER = { id: 'ira', name: '', type: 'investment', subtype: 'other' } as DashboardAccount;

let seq = 0;
const tx = (date: string, amount: string, category: string, account = 'chk', description = 'x'): DashboardTransaction =>
  ({ id: `t${++seq}`, date, amount, category, account_id: account, description }) as DashboardTransaction;

const dashboard = (transactions: DashboardTransaction[], accounts = [CHECKING, CARD, SAVINGS, BROKER]): Dashboard =>
  ({ accounts, transactions, failed_accounts: [] }) as Dashboard;

const build = (over: Partial<MonthInput>): PlannerSection[] =>
  buildMonth({ dashboard: dashboard([]), month: '2026-12', budgets: {}, customKeys: [], goals: [], previous: [], storedSectionState: {}, ...over });

const row = (sections: PlannerSection[], id: string) => sections.flatMap((s) => s.categories).find((r) => r.id === id);
const section = (sections: PlannerSection[], key: string) => sections.find((s) => s.key === key)!;

const goal = (over: Partial<Goal>): Goal => ({
  id: 'g1', name: 'Vacation', icon: 'globe', color: '#06b6d4', type: 'save-up', targetAmount: 1200, savedAmount: 0,
  monthlyContribution: 0, targetDate: '', createdAt: '2026-12-01T00:00:00.000Z', ...over,
});

describe('budget planner month', () => {
  it('suggests the median of three months rounded to the nearest 10, at least 10', () => {
    expect(suggestion([0, 45, 400])).toBe(50);
    expect(suggestion([4, 0, 9])).toBe(10);
    expect(suggestion([0, 0, 300])).toBe(0);
  });

  it('builds rows from the months before: suggestion, six-month average and variance', () => {
    const sections = build({
      dashboard: dashboard([
        tx('2026-12-05', '-300', 'Groceries'),
        ...['2026-11', '2026-10', '2026-09', '2026-08', '2026-07', '2026-06'].map((m) => tx(`${m}-10`, '-200', 'Groceries')),
        tx('2026-12-02', '-240', 'Dining'),
        tx('2026-11-02', '-200', 'Dining'),
      ]),
    });
    const groceries = row(sections, 'flexible:Groceries')!;
    expect(groceries).toEqual(jasmine.objectContaining({ actual: 300, suggested: 200, sixMoAvg: 200, varianceDollar: 100, variancePercent: 50 }));
    expect(row(sections, 'flexible:Dining')).toEqual(jasmine.objectContaining({ varianceDollar: 40, variancePercent: 20 }));
    expect(watchList(sections).map((w) => [w.row.name, w.cut])).toEqual([['Groceries', 100]]);
  });

  const signCases: { name: string; t: DashboardTransaction; key: string | null; actual?: number }[] = [
    { name: 'credit account, +20 is spending', t: tx('2026-12-03', '20', 'Shopping', 'cc'), key: 'flexible:Shopping', actual: 20 },
    { name: 'credit account, -20 is ignored', t: tx('2026-12-03', '-20', 'Shopping', 'cc'), key: null },
    { name: 'credit account, -20 Income counts', t: tx('2026-12-03', '-20', 'Income', 'cc'), key: 'income:Income', actual: 20 },
    { name: 'checking, -20 is spending', t: tx('2026-12-03', '-20', 'Shopping'), key: 'flexible:Shopping', actual: 20 },
    { name: 'checking, +20 refund is ignored', t: tx('2026-12-03', '20', 'Shopping'), key: null },
    { name: 'fixed category', t: tx('2026-12-03', '-1500', 'Housing'), key: 'fixed:Housing', actual: 1500 },
    { name: 'empty category', t: tx('2026-12-03', '-7.25', ''), key: 'flexible:Uncategorized', actual: 7.25 },
    { name: 'never budgeted', t: tx('2026-12-03', '-99', 'Tax'), key: null },
    { name: 'unreadable amount', t: tx('2026-12-03', 'abc', 'Shopping'), key: null },
  ];
  for (const c of signCases) {
    it(`counts by sign and category: ${c.name}`, () => {
      const rows = build({ dashboard: dashboard([c.t]) }).flatMap((s) => s.categories);
      if (c.key === null) expect(rows.length).withContext(c.name).toBe(0);
      else expect(rows.map((r) => [r.id, r.actual])).withContext(c.name).toEqual([[c.key, c.actual!]]);
    });
  }

  it('shows a category of 14 months ago only with a budget or when the user added it', () => {
    const old = dashboard([tx('2025-10-10', '-50', 'Hobbies')]);
    expect(row(build({ dashboard: old }), 'flexible:Hobbies')).toBeUndefined();
    expect(row(build({ dashboard: old, budgets: { '2026-12': { 'flexible:Hobbies': 30 } } }), 'flexible:Hobbies')?.budget).toBe(30);
    expect(row(build({ dashboard: old, customKeys: ['flexible:Hobbies'] }), 'flexible:Hobbies')?.isCustom).toBeTrue();
    expect(row(build({ dashboard: dashboard([tx('2025-12-10', '-50', 'Hobbies')]) }), 'flexible:Hobbies')).toBeDefined();
  });

  it('adds custom rows with zeros and skips keys without a name', () => {
    const sections = build({ customKeys: ['savings:Holiday fund', 'fixed:', 'flexible:Pets'] });
    expect(section(sections, 'savings').categories.map((r) => r.name)).toEqual(['Holiday fund']);
    expect(section(sections, 'fixed').categories).toEqual([]);
    expect(row(sections, 'flexible:Pets')).toEqual(jasmine.objectContaining({ actual: 0, budget: 0, isCustom: true, items: [] }));
  });

  it('budgets savings and retirement accounts from the transfers into them', () => {
    const sections = build({
      dashboard: dashboard([tx('2026-12-01', '250', 'Transfers & Fees', 'sav'), tx('2026-11-01', '100', 'Investments', 'ira'), tx('2026-12-01', '-250', 'Transfers & Fees')]),
    });
    expect(section(sections, 'savings').categories.map((r) => [r.id, r.name, r.actual])).toEqual([
      ['account:sav', 'Rainy Day · Savings', 250],
      ['account:ira', 'Account · Retirement', 0],
    ]);
    expect(section(sections, 'flexible').categories).toEqual([]);
  });

  it('budgets each goal with a monthly contribution, rounded, until another budget is stored', () => {
    const goals = [goal({ id: 'a', monthlyContribution: 99.6 }), goal({ id: 'b', name: '', monthlyContribution: 20 }), goal({ id: 'c', monthlyContribution: 0.4 })];
    const sections = build({ goals });
    expect(section(sections, 'savings').categories.map((r) => [r.id, r.name, r.budget, r.suggested, r.source])).toEqual([
      ['goal:a', 'Vacation', 100, 100, 'goal'],
      ['goal:b', 'Goal', 20, 20, 'goal'],
    ]);
    expect(row(build({ goals, budgets: { '2026-12': { 'goal:a': 75 } } }), 'goal:a')?.budget).toBe(75);
  });

  it('orders rows by actual, then suggestion, then name, and keeps open states', () => {
    const first = build({
      dashboard: dashboard([tx('2026-12-01', '-10', 'B'), tx('2026-12-01', '-10', 'A'), tx('2026-12-01', '-90', 'C'), tx('2026-11-01', '-500', 'D')]),
      storedSectionState: { fixed: false },
    });
    expect(section(first, 'flexible').categories.map((r) => r.name)).toEqual(['C', 'A', 'B', 'D']);
    expect(section(first, 'fixed').expanded).toBeFalse();
    expect(section(first, 'income').expanded).toBeTrue();
    const opened = first.map((s) => (s.key === 'flexible' ? { ...s, expanded: false, categories: s.categories.map((r) => ({ ...r, expanded: r.name === 'A' })) } : s));
    const again = build({ dashboard: dashboard([tx('2026-12-01', '-10', 'A')]), previous: opened });
    expect(section(again, 'flexible').expanded).toBeFalse();
    expect(row(again, 'flexible:A')?.expanded).toBeTrue();
  });

  it('keeps the shown month\'s items, newest first', () => {
    const sections = build({ dashboard: dashboard([tx('2026-12-01', '-5', 'Cafe', 'chk', 'early'), tx('2026-12-09', '-6', 'Cafe', 'chk', 'late'), tx('2026-11-30', '-7', 'Cafe')]) });
    expect(row(sections, 'flexible:Cafe')?.items.map((i) => i.description)).toEqual(['late', 'early']);
  });

  it('totals income, expenses and what is left', () => {
    const sections = build({
      dashboard: dashboard([tx('2026-12-01', '3000', 'Income'), tx('2026-12-02', '-1000', 'Housing'), tx('2026-12-03', '-200', 'Groceries')]),
      budgets: { '2026-12': { 'fixed:Housing': 1000, 'flexible:Groceries': 300 } },
      goals: [goal({ monthlyContribution: 100 })],
    });
    expect(plannerTotals(sections)).toEqual({ incomeActual: 3000, expenseBudget: 1400, expenseActual: 1200, leftToSpend: 200, net: 1800, fixedSpent: 1000, flexibleSpent: 200 });
  });

  const budgetCases: [string, number][] = [['$1,250.7', 1251], ['abc', 0], ['', 0], ['1.2.3', 0], ['  40 ', 40]];
  for (const [text, want] of budgetCases) {
    it(`reads the typed budget ${JSON.stringify(text)} as ${want}`, () => expect(parseBudget(text)).toBe(want));
  }

  it('writes whole dollars', () => {
    expect([1251, -40, 0, 0.4, -0.4, 1234567.5].map(plannerMoney)).toEqual(['$1,251', '-$40', '$0', '$0', '$0', '$1,234,568']);
  });

  it('steps months across years', () => {
    expect(shiftMonth('2026-01', -1)).toBe('2025-12');
    expect(shiftMonth('2026-12', 1)).toBe('2027-01');
    expect(shiftMonth('2026-03', -12)).toBe('2025-03');
  });
});

describe('budget planner CSV', () => {
  it('writes each section, its total and the summary, quoted where needed, lines ending in CR LF', () => {
    const sections = build({
      dashboard: dashboard([tx('2026-12-01', '3000', 'Income'), tx('2026-12-02', '-12.5', 'Food, "fast"')]),
      budgets: { '2026-12': { 'flexible:Food, "fast"': 20 } },
    });
    const lines = plannerCsv(sections).split('\r\n');
    expect(lines).toEqual([
      'Section,Category,Budget,Actual,Remaining,Suggested (3-mo median)',
      'Income,Income,0.00,3000.00,-3000.00,0.00',
      'Income,Income Total,0.00,3000.00,-3000.00,',
      'Fixed,Fixed Total,0.00,0.00,0.00,',
      'Savings & Goals,Savings & Goals Total,0.00,0.00,0.00,',
      'Flexible,"Food, ""fast""",20.00,12.50,7.50,0.00',
      'Flexible,Flexible Total,20.00,12.50,7.50,',
      '',
      'Summary,Income (actual),,3000.00,,',
      'Summary,Expenses (budget),20.00,,,',
      'Summary,Expenses (actual),,12.50,,',
      'Summary,Left to Spend,,,7.50,',
      'Summary,Net (Income \u2212 Expenses),,,2987.50,',
    ]);
    expect(plannerCsv(sections)).not.toMatch(/[^\r]\n/);
    expect(plannerCsvFileName('2026-12')).toBe('wexo-budget-2026-12.csv');
  });
});
