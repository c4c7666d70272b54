import { Metrics } from './report-data';
import { firstWordResolver, monthSummary, reportRows } from './report-fixtures';
import { incomeVsExpenses, merchantTotals, spendingByWeekday, statCards, summaryRows, topMerchants, weekOfMonth } from './report-figures';

const metrics = (income: number, expenses: number): Metrics => {
  const net = income - expenses;
  return { income, expenses, net, savingsRate: income === 0 ? 0 : (net / income) * 100 };
};

describe('report figures', () => {
  it('shows each card with its change against the previous period and whether that is good', () => {
    const cards = statCards(metrics(1100, 900), metrics(1000, 600), 'This Month');
    expect(cards.map((c) => [c.label, c.value, c.sub])).toEqual([
      ['Income', '$1,100.00', 'This Month'],
      ['Expenses', '$900.00', 'This Month'],
      ['Net Income', '$200.00', 'This Month'],
      ['Savings Rate', '18.2%', 'This Month'],
    ]);
    expect(cards.map((c) => c.change)).toEqual([
      { text: '+10%', up: true, good: true },
      { text: '+50%', up: true, good: false },
      { text: '-50%', up: false, good: false },
      { text: '-55%', up: false, good: false },
    ]);
  });

  it('colours a negative net and savings rate red, and leaves out changes it cannot compute', () => {
    const cards = statCards(metrics(100, 300), metrics(0, 0), 'Last Month');
    expect(cards.map((c) => c.tone)).toEqual(['positive', 'plain', 'negative', 'negative']);
    expect(cards[2].value).toBe('-$200.00');
    expect(cards.map((c) => c.change)).toEqual([null, null, null, null]);
    // A savings rate of 0.1 % before is too small to compare with; 0.11 % is not.
    const rate = (savingsRate: number): Metrics => ({ income: 1, expenses: 1, net: 0, savingsRate });
    expect(statCards(rate(5), rate(0.1), '')[3].change).toBeNull();
    expect(statCards(rate(5), rate(0.11), '')[3].change).not.toBeNull();
    expect(statCards(metrics(1, 1), null, 'All Time').every((c) => c.change === null)).toBeTrue();
  });

  it('draws one summarised month as weekdays, an unsummarised one as its weeks, several as months', () => {
    const march = reportRows(
      { date: '2026-03-02', amount: '500' }, // a Monday
      { date: '2026-03-08', amount: '-20' }, // a Sunday, week 2
      { date: '2026-03-29', amount: '-30' }, // week 5
    );
    const weekdays = [1, 2, 3, 4, 5, 6, 7];
    const summarised = incomeVsExpenses(march, { '2026-03': monthSummary({ weekday_spending: weekdays }) });
    expect(summarised).toEqual({ labels: ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'], income: [500, 0, 0, 0, 0, 0, 0], expenses: weekdays });

    expect(incomeVsExpenses(march, {})).toEqual({ labels: ['Week 1', 'Week 2', 'Week 5'], income: [500, 0, 0], expenses: [0, 20, 30] });
    expect(['2026-03-07', '2026-03-08', '2026-03-28', '2026-03-31'].map(weekOfMonth)).toEqual([1, 2, 4, 5]);

    const spread = reportRows({ date: '2026-01-05', amount: '-10.004' }, { date: '2026-03-05', amount: '100' });
    expect(incomeVsExpenses(spread, {})).toEqual({ labels: ['Jan', 'Feb', 'Mar'], income: [0, 0, 100], expenses: [10, 0, 0] });
    const summaries = { '2026-01': monthSummary({ income: 7, expenses: 3 }) };
    expect(incomeVsExpenses(spread, summaries)).toEqual({ labels: ['Jan', 'Feb', 'Mar'], income: [7, 0, 0], expenses: [3, 0, 0] });

    // Beyond twelve months each label has its year.
    const years = reportRows({ date: '2024-12-05', amount: '-1' }, { date: '2026-01-05', amount: '-1' });
    const labels = incomeVsExpenses(years, {}).labels;
    expect(labels.length).toBe(14);
    expect([labels[0], labels[1], labels.at(-1)]).toEqual(['Dec 2024', 'Jan 2025', 'Jan 2026']);
    const twelve = reportRows({ date: '2025-01-05', amount: '-1' }, { date: '2025-12-05', amount: '-1' });
    expect(incomeVsExpenses(twelve, {}).labels.at(-1)).toBe('Dec');
  });

  it('sums weekday spending from the summaries of the period, else from its expenses', () => {
    const rows = reportRows({ date: '2026-03-02', amount: '-4' }, { date: '2026-02-01', amount: '-6' });
    expect(spendingByWeekday(rows, {})).toEqual([4, 0, 0, 0, 0, 0, 6]);
    const summaries = { '2026-03': monthSummary({ weekday_spending: [1, 1, 1, 1, 1, 1, 1] }), '2026-02': monthSummary({ weekday_spending: [2, 0, 0, 0, 0, 0, 0] }) };
    expect(spendingByWeekday(rows, summaries)).toEqual([3, 1, 1, 1, 1, 1, 1]);
  });

  it('lists the largest merchants by resolved name with their share and count', () => {
    const rows = reportRows(
      { description: 'Coffee one', amount: '-3' },
      { description: 'coffee two', amount: '-5', category: 'Food & Dining' },
      { description: '', counterparty_name: 'Grocer', amount: '-12' },
      { description: '', amount: '-4' },
      { description: 'Salary', amount: '2000' },
    );
    const merchants = merchantTotals(rows, firstWordResolver);
    expect(merchants.map((m) => [m.name, m.total, m.count, m.category])).toEqual([
      ['GROCER', 12, 1, 'Shopping'],
      ['COFFEE', 8, 2, 'Shopping'],
      ['UNKNOWN', 4, 1, 'Shopping'],
    ]);
    expect(topMerchants(merchants).map((m) => [m.share, m.countText])).toEqual([
      [50, '1 txn'],
      [(8 / 24) * 100, '2 txns'],
      [(4 / 24) * 100, '1 txn'],
    ]);
  });

  it('summarises the period', () => {
    const rows = reportRows({ date: '2026-03-01', amount: '100' }, { date: '2026-03-10', amount: '-300' });
    expect(summaryRows(rows, metrics(100, 300)).map((r) => [r.label, r.value])).toEqual([
      ['Transactions', '2'],
      ['Total income', '+$100.00'],
      ['Total spending', '$300.00'],
      ['Avg daily spending', '$30.00'],
      ['Largest transaction', '$300.00'],
      ['Avg transaction', '$200.00'],
      ['Date range', 'Mar 1, 2026 – Mar 10, 2026'],
    ]);
  });
});
