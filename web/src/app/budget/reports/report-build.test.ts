import { DashboardTransaction, SmartAnalysis } from '../../core/finance/finance-results';
import { Report, buildReport } from './report-build';
import { accountMap, reportTransactions } from './report-data';
import { TEST_ACCOUNTS, dashboardTx, firstWordResolver, monthSummary } from './report-fixtures';
import { PeriodKey, periodHeld, periodsOfYears, reportPeriods } from './report-periods';

/** Local noon of 2026-03-15. */
const NOW = new Date(2026, 2, 15, 12);

const MERCHANTS = [
  { description: 'Payroll ACME', category: 'Income', low: 1800 },
  { description: 'Fresh Market', category: 'Groceries', low: -20 },
  { description: 'Corner Pharmacy', category: 'Medical', low: -5 },
  { description: 'Transfer to savings', category: 'Transfers & Fees', low: -100 },
  { description: 'City Charity', category: 'Charity & Gifts', low: -15 },
  { description: 'Card purchase', category: 'Shopping', low: 12, account: 'card' },
  { description: 'Deli', category: '', low: -8 },
];

/** Three rows a day from 2023-11-01 to 2026-03-14, newest first as the dashboard lists them, cent amounts varied. */
function ledger(): DashboardTransaction[] {
  const rows: DashboardTransaction[] = [];
  for (let day = new Date(2026, 2, 14), i = 0; day >= new Date(2023, 10, 1); day.setDate(day.getDate() - 1)) {
    const date = `${day.getFullYear()}-${String(day.getMonth() + 1).padStart(2, '0')}-${String(day.getDate()).padStart(2, '0')}`;
    for (let k = 0; k < 3; k++, i++) {
      const m = MERCHANTS[(i * 5 + k) % MERCHANTS.length];
      const cents = Math.round(m.low * 100) + Math.sign(m.low) * ((i * 7919) % 4000);
      rows.push(dashboardTx({ id: `t${i}`, date, account_id: m.account ?? 'chk', amount: (cents / 100).toFixed(2), category: m.category, description: m.description }));
    }
  }
  return rows;
}

const build = (rows: DashboardTransaction[], period: PeriodKey, analysis: SmartAnalysis | null): Report =>
  buildReport({
    transactions: reportTransactions(rows, accountMap(TEST_ACCOUNTS)),
    accounts: TEST_ACCOUNTS,
    analysis,
    period,
    periodLabel: 'Label',
    totalBalance: 1234,
    now: NOW,
    resolve: firstWordResolver,
  });

describe('a report from the newest rows alone', () => {
  const whole = ledger();
  // Cut in the middle of 2025-08: that month may be missing rows, every later one is whole.
  const newest = whole.slice(0, whole.findIndex((tx) => tx.date === '2025-08-15'));
  const partialMonth = '2025-08';
  // What the native side answers: the months of every stored row.
  const storedMonths = [...new Set(whole.map((tx) => String(tx.date).slice(0, 7)))].sort();
  const periods = periodsOfYears(storedMonths.map((m) => m.slice(0, 4)));
  const summaries: SmartAnalysis = {
    monthly_summaries: {
      '2026-02': monthSummary({ income: 5000, expenses: 3100, weekday_spending: [1, 2, 3, 4, 5, 6, 7] }),
      '2025-11': monthSummary({ income: 4000, expenses: 2900 }),
    },
  };

  it('lists the periods of the whole list from the stored months', () => {
    expect(periods).toEqual(reportPeriods(reportTransactions(whole, accountMap(TEST_ACCOUNTS))));
    expect(periods.map((p) => p.key)).toEqual(['this-month', 'last-month', 'last-3', 'last-6', 'year-2026', 'year-2025', 'year-2024', 'year-2023', 'all']);
  });

  it('holds the recent periods, not those that reach into the cut month or past it', () => {
    const held = periods.filter((p) => periodHeld(p.key, NOW, partialMonth)).map((p) => p.key);
    // Last 6 months and its period before begin in 2025-04; 2026 reads 2025 for its changes.
    expect(held).toEqual(['this-month', 'last-month', 'last-3']);
    expect(periods.every((p) => periodHeld(p.key, NOW, null))).toBeTrue();
  });

  for (const [name, analysis] of [
    ['without an analysis', null],
    ['with month summaries', summaries],
  ] as const) {
    it(`shows every figure of a held period as the whole list does, ${name}`, () => {
      for (const period of periods.filter((p) => periodHeld(p.key, NOW, partialMonth))) {
        const fromWhole = build(whole, period.key, analysis);
        expect(fromWhole.transactions.length).withContext(period.key).toBeGreaterThan(0);
        expect(build(newest, period.key, analysis)).withContext(period.key).toEqual(fromWhole);
      }
    });
  }

  it('would show other figures for the periods that are not held', () => {
    for (const period of periods.filter((p) => !periodHeld(p.key, NOW, partialMonth))) {
      expect(build(newest, period.key, null)).withContext(period.key).not.toEqual(build(whole, period.key, null));
    }
  });
});
