import { SmartAnalysis } from '../../core/finance/finance-results';
import { dashboardAccount } from '../../core/finance/dashboard-fixtures';
import { FlaggedRow } from './detector-rows';
import {
  budgetCategories,
  budgetVariance,
  cashFlowTiming,
  categoryDeepDive,
  guarded,
  healthScorecard,
  incomeAnalysis,
  netWorthTrend,
  spendingForecast,
  taxGroupOf,
  taxPrepSummary,
  yearOverYear,
} from './report-analyses';
import { Metrics } from './report-data';
import { firstWordResolver, monthSummary, reportRows } from './report-fixtures';

const NOW = new Date(2026, 2, 15);

describe('report analyses', () => {
  it('breaks the categories down from the summaries, with subcategories and merchants', () => {
    const rows = reportRows(
      { date: '2026-03-02', amount: '-30', category: 'Food & Dining', description: 'Deli one' },
      { date: '2026-03-03', amount: '-10', category: 'Food & Dining', description: 'Cafe' },
    );
    const summaries = {
      '2026-03': monthSummary({
        spending_by_category: [{ category: 'Food & Dining', amount: 60 }, { category: 'Housing', amount: 140 }],
        spending_by_subcategory: [{ category: 'Food & Dining', subcategory: 'Coffee', amount: 15 }],
      }),
    };
    expect(categoryDeepDive(rows, summaries, firstWordResolver)).toEqual([
      { category: 'Housing', total: 140, share: '70.0%', subcategories: [], merchants: [] },
      { category: 'Food & Dining', total: 60, share: '30.0%', subcategories: ['Coffee ($15.00)'], merchants: ['DELI ($30.00)', 'CAFE ($10.00)'] },
    ]);
    // Without summaries the period's own expenses make the totals.
    expect(categoryDeepDive(rows, {}, firstWordResolver).map((r) => [r.category, r.total])).toEqual([['Food & Dining', 40]]);
  });

  it('buckets the cash flow by week of the month and finds the heaviest days', () => {
    const rows = reportRows(
      { date: '2026-03-07', amount: '1000' },
      { date: '2026-03-08', amount: '-25' },
      { date: '2026-03-22', amount: '-40' },
      { date: '2026-03-31', amount: '-60' },
    );
    const flow = cashFlowTiming(rows, null);
    expect(flow.weeks).toEqual([
      { week: 'Week 1', inflow: 1000, outflow: 0, net: 1000 },
      { week: 'Week 2', inflow: 0, outflow: 25, net: -25 },
      { week: 'Week 3', inflow: 0, outflow: 0, net: 0 },
      { week: 'Week 4', inflow: 0, outflow: 100, net: -100 },
    ]);
    expect(flow.heavyDays).toEqual([
      { day: 'Mar 31', amount: 60 },
      { day: 'Mar 22', amount: 40 },
      { day: 'Mar 8', amount: 25 },
    ]);
    expect(cashFlowTiming([], null).weeks).toEqual([]);
  });

  it('compares this year with last month by month, also for a month only last year has', () => {
    const summaries = {
      '2026-01': monthSummary({ income: 110, expenses: 90 }),
      '2025-01': monthSummary({ income: 100, expenses: 100 }),
      '2025-06': monthSummary({ income: 50, expenses: 40 }),
      '2024-06': monthSummary({ income: 1, expenses: 1 }),
    };
    const rows = yearOverYear(summaries, NOW).map((r) => ({ ...r, incomeChange: Math.round(r.incomeChange), expenseChange: Math.round(r.expenseChange) }));
    expect(rows).toEqual([
      { month: 'Jan', thisIncome: 110, thisExpenses: 90, lastIncome: 100, lastExpenses: 100, incomeChange: 10, expenseChange: -10 },
      { month: 'Jun', thisIncome: 0, thisExpenses: 0, lastIncome: 50, lastExpenses: 40, incomeChange: 0, expenseChange: 0 },
    ]);
    expect(yearOverYear({ '2024-06': monthSummary() }, NOW)).toEqual([]);
  });

  it('measures how steady the income is over the months that had some', () => {
    const summaries = { '2026-01': monthSummary({ income: 100 }), '2026-02': monthSummary({ income: 300 }), '2026-03': monthSummary({ income: 0 }) };
    const income = incomeAnalysis(null, summaries);
    expect(income.trend).toEqual([
      { month: 'Jan 2026', income: 100 },
      { month: 'Feb 2026', income: 300 },
      { month: 'Mar 2026', income: 0 },
    ]);
    expect(income.stability).toBeCloseTo(50, 10);
    expect(incomeAnalysis(null, { '2026-01': monthSummary({ income: 100 }) }).stability).toBe(0);
  });

  it('sets this month\'s budgets against its spending, and has no rows without a budget', () => {
    const answer = {
      ok: true,
      data: {
        categories: [
          { category: 'Groceries', budgeted: 400 },
          { name: 'Dining', amount: 100 },
          { category: 'Unplanned', budgeted: 0 },
        ],
      },
    };
    const current = monthSummary({ spending_by_category: [{ category: 'Dining', amount: 150 }, { category: 'Groceries', amount: 100 }] });
    expect(budgetVariance(budgetCategories(answer), current)).toEqual([
      { category: 'Dining', budgeted: 100, actual: 150, variance: -50, progress: 150 },
      { category: 'Groceries', budgeted: 400, actual: 100, variance: 300, progress: 25 },
    ]);
    expect(budgetCategories({ ok: true, data: null, message: 'No budget data for month 2026-03' })).toEqual([]);
    expect(budgetVariance([], current)).toEqual([]);
  });

  it('grades the financial health from the period, the months, the planner, the balance and the fees', () => {
    const period: Metrics = { income: 1000, expenses: 850, net: 150, savingsRate: 15 };
    const analysis: SmartAnalysis = { planner: { summary: { total_monthly_recurring: 250, total_monthly_income: 1000, avg_expense: 800 } as never } };
    const summaries = { '2026-01': monthSummary({ expenses: 800 }), '2026-02': monthSummary({ expenses: 1000 }) };
    const fee: FlaggedRow = { date: '2026-03-01', description: 'Fee', amount: 30, reason: 'ATM Fee' };
    const metrics = healthScorecard({ period, summaries, analysis, totalBalance: 2000, fees: [fee] });
    expect(metrics).toEqual([
      { name: 'Savings Rate', grade: 'B', value: '15.0%', detail: 'Good - aim for 20%' },
      { name: 'Expense Stability', grade: 'B', value: '11.1% CV', detail: 'Fairly consistent' },
      { name: 'Emergency Fund', grade: 'C', value: '2.5 months', detail: 'Low - build up reserves' },
      { name: 'Subscription Burden', grade: 'C', value: '25.0%', detail: '$250.00/mo in recurring charges' },
      { name: 'Fee Exposure', grade: 'C', value: '$30.00', detail: '1 fee transaction(s)' },
    ]);
    // The fee list holds only the newest fees; the detector's summary counts and totals them all.
    const cut: SmartAnalysis = { ...analysis, fees: { fees: [], summary: { count: 120, total_amount: '$1,234.50' }, more_count: 119 } };
    expect(healthScorecard({ period, summaries, analysis: cut, totalBalance: 2000, fees: [fee] }).at(-1)).toEqual({
      name: 'Fee Exposure',
      grade: 'D',
      value: '$1,234.50',
      detail: '120 fee transaction(s)',
    });
    const bare = healthScorecard({ period: { income: 0, expenses: 0, net: 0, savingsRate: 0 }, summaries: {}, analysis: null, totalBalance: 0, fees: [] });
    expect(bare).toEqual([
      { name: 'Savings Rate', grade: 'C', value: '0.0%', detail: 'Fair - try to increase savings' },
      { name: 'Fee Exposure', grade: 'A', value: '$0.00', detail: 'No fees detected' },
    ]);
  });

  it('counts liabilities by their ledger balance against the assets', () => {
    const trend = netWorthTrend([
      dashboardAccount({ name: 'Checking', balance_available: '1200.50', balance_ledger: '1300' }),
      dashboardAccount({ name: 'Line', type: 'depository', subtype: 'line_of_credit', balance_available: '-10', balance_ledger: '-500' }),
      dashboardAccount({ name: '', type: '', subtype: '', balance_available: null, balance_ledger: '' }),
    ]);
    expect([trend.assets, trend.liabilities, trend.netWorth]).toEqual([1200.5, 500, 700.5]);
    expect(trend.accounts.map((a) => [a.name, a.type, a.balance])).toEqual([
      ['Checking', 'depository', 1200.5],
      ['Unknown', 'Unknown', 0],
      ['Line', 'depository', -500],
    ]);
  });

  it('sorts tax-relevant spending into the first group that matches', () => {
    const cases: [string, string | null][] = [
      ['Health & Medical', 'Medical'],
      ['Business Services', 'Business'],
      ['Gifts', 'Charity & Gifts'],
      ['education', 'Education'],
      ['Groceries', null],
      ['', null],
    ];
    for (const [category, group] of cases) expect(taxGroupOf(category)).withContext(category).toBe(group);
    const rows = reportRows(
      { amount: '-20', category: 'Health & Medical' },
      { amount: '-30', category: 'Business Services' },
      { amount: '-5', category: 'Business' },
      { amount: '40', category: 'Business' },
      { amount: '-99', category: 'Groceries' },
    );
    expect(taxPrepSummary(rows)).toEqual([
      { category: 'Business', total: 35, count: 2 },
      { category: 'Medical', total: 20, count: 1 },
    ]);
  });

  it('projects next month from the three latest months in which each category occurs', () => {
    const byCategory = (entries: [string, number][]) => monthSummary({ spending_by_category: entries.map(([category, amount]) => ({ category, amount })) });
    const summaries = {
      '2025-12': byCategory([['Travel', 900]]),
      '2026-01': byCategory([['Groceries', 300], ['Transfers & Fees', 1000]]),
      '2026-02': byCategory([['Groceries', 500], ['Gifts', 60]]),
      '2026-03': byCategory([['Groceries', 100]]),
    };
    expect(spendingForecast(summaries, NOW)).toEqual({
      rows: [
        { category: 'Groceries', average: 300, current: 100, projected: 300 },
        { category: 'Gifts', average: 60, current: 0, projected: 60 },
      ],
      projectedTotal: 360,
      currentTotal: 100,
    });
    expect(spendingForecast({ '2026-01': byCategory([]), '2026-02': byCategory([]) }, NOW)).toBeNull();
  });

  it('empties one analysis that fails and logs it', () => {
    const log = spyOn(console, 'error');
    expect(guarded('Broken', () => { throw new Error('bad row'); }, [] as number[])).toEqual([]);
    expect(log).toHaveBeenCalledWith('[Reports] Broken failed:', jasmine.any(Error));
  });
});
