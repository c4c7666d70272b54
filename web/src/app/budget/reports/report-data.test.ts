import { expenseOf, incomeOf, metricsOf, moneyValue } from './report-data';
import { monthSummary, reportRows } from './report-fixtures';

describe('report data', () => {
  it('reads money texts of the detectors', () => {
    const cases: [unknown, number | null][] = [
      ['$1,234.50', 1234.5],
      ['-$5.00', -5],
      ['$-150.00', -150],
      ['12.5', 12.5],
      [42, 42],
      ['', null],
      ['n/a', null],
      [null, null],
      [Number.NaN, null],
    ];
    for (const [value, number] of cases) expect(moneyValue(value)).withContext(String(value)).toBe(number);
  });

  it('gives each transaction its direction: credit accounts reversed, transfers and investments left out', () => {
    const cases = [
      { name: 'checking deposit', fields: { amount: '100.00' }, income: 100, expense: 0 },
      { name: 'checking purchase', fields: { amount: '-25.50' }, income: 0, expense: 25.5 },
      { name: 'card purchase', fields: { account_id: 'card', amount: '40' }, income: 0, expense: 40 },
      { name: 'card payment', fields: { account_id: 'card', amount: '-300' }, income: 300, expense: 0 },
      { name: 'card payment as transfer', fields: { account_id: 'card', amount: '-300', category: 'Transfers & Fees' }, income: 0, expense: 0 },
      { name: 'investment', fields: { amount: '-500', category: 'Investments' }, income: 0, expense: 0 },
      { name: 'unreadable amount', fields: { amount: 'abc' }, income: 0, expense: 0 },
    ];
    for (const c of cases) {
      const [row] = reportRows(c.fields);
      expect([incomeOf(row), expenseOf(row)]).withContext(c.name).toEqual([c.income, c.expense]);
    }
  });

  it('drops undated transactions and names a missing category Uncategorized', () => {
    const rows = reportRows({ date: '' }, { id: 'u', category: '' });
    expect(rows.map((r) => [r.id, r.category])).toEqual([['u', 'Uncategorized']]);
  });

  it('takes the figures from the summaries of the months that have one, else from the transactions', () => {
    const rows = reportRows({ date: '2026-02-10', amount: '1000' }, { date: '2026-03-02', amount: '-250' }, { date: '2026-03-05', amount: '-50' });
    expect(metricsOf(rows, {})).toEqual({ income: 1000, expenses: 300, net: 700, savingsRate: 70 });
    // Only March is summarised: the summary then stands for the whole set.
    const summaries = { '2026-03': monthSummary({ income: 2000, expenses: 500 }), '2025-01': monthSummary({ income: 9, expenses: 9 }) };
    expect(metricsOf(rows, summaries)).toEqual({ income: 2000, expenses: 500, net: 1500, savingsRate: 75 });
    expect(metricsOf([], summaries)).toEqual({ income: 0, expenses: 0, net: 0, savingsRate: 0 });
  });
});
