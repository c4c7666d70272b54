import { DashboardAccount, DashboardTransaction, MonthSummary } from '../core/finance/finance-results';
import { moneyText } from '../core/finance/money-text';
import {
  DashboardBill,
  accountBalance,
  accountTypes,
  bucketAverageSpending,
  bucketBudget,
  cashFlow,
  cashForecast,
  change,
  closingBalances,
  creditColor,
  creditUsage,
  endOfMonthLabel,
  frequencyLabel,
  localDatePlus,
  longMonthName,
  monthBuckets,
  moreBillsText,
  netWorthChart,
  runwayMonths,
  savingsBalance,
  spendingBreakdown,
  statCards,
  storedBudget,
  summaryBudget,
  topInsights,
  totalBalance,
  upcomingBills,
  wholeMonthsOf,
} from './dashboard-figures';

function account(id: string, type: string, subtype: string, available: string | null, ledger: string | null): DashboardAccount {
  return { id, name: id, type, subtype, last_four: '', institution: '', enrollment_id: '', balance_available: available, balance_ledger: ledger };
}

function tx(account_id: string, date: string, amount: string, category = 'Shopping'): DashboardTransaction {
  return { id: `${account_id}-${date}-${amount}`, account_id, date, amount, category, description: '', status: 'posted', counterparty_name: '' };
}

/** 20 March 2025, noon local time. */
const MARCH_20 = new Date(2025, 2, 20, 12);

describe('dashboard figures', () => {
  it('counts each account by its class, debts as minus their magnitude', () => {
    const cases = [
      { name: 'checking, available first', account: account('a', 'depository', 'checking', '100.5', '90'), balance: 100.5 },
      { name: 'checking, empty available', account: account('a', 'depository', 'checking', '', '90'), balance: 90 },
      { name: 'card, ledger first', account: account('a', 'credit', 'credit_card', '700', '300'), balance: -300 },
      { name: 'card, negative ledger', account: account('a', 'credit', 'credit_card', null, '-300'), balance: -300 },
      { name: 'loan, only available', account: account('a', 'loan', 'mortgage', '5000', null), balance: -5000 },
      { name: 'card subtype of another type', account: account('a', 'depository', 'credit_card', '1', '25'), balance: -25 },
      { name: 'no balances', account: account('a', 'depository', 'savings', null, null), balance: 0 },
      { name: 'unreadable text', account: account('a', 'depository', 'savings', 'n/a', null), balance: 0 },
    ];
    for (const c of cases) expect(accountBalance(c.account)).withContext(c.name).toBe(c.balance);
    expect(totalBalance(cases.map((c) => c.account))).toBeCloseTo(100.5 + 90 - 300 - 300 - 5000 - 25, 6);
  });

  it('buckets income and expenses by month with the direction of each account type', () => {
    const accounts = [account('chk', 'depository', 'checking', '0', null), account('cc', 'credit', 'credit_card', null, '0'), account('ln', 'loan', 'auto', null, '0')];
    const buckets = monthBuckets(
      [
        tx('cc', '2025-03-02', '-200'), // a credit-type refund: income
        tx('ln', '2025-03-03', '200'), // a loan account's positive amount: income
        tx('chk', '2025-03-04', '1000', 'Income'),
        tx('chk', '2025-03-05', '-40', 'Groceries'),
        tx('cc', '2025-03-06', '60', 'Groceries'),
        tx('chk', '2025-03-07', '-15', ''),
        tx('chk', '2025-03-08', '-500', 'Transfers & Fees'),
        tx('chk', '2025-03-09', '-700', 'Investments'),
        tx('chk', '2025-02-10', 'oops'),
        tx('chk', '2025', '-9'),
      ],
      accountTypes(accounts),
    );
    const march = buckets.get('2025-03')!;
    expect(march.income).toBe(1400);
    expect(march.expenses).toBe(115);
    expect([...march.cats]).toEqual([
      ['Groceries', 100],
      ['Uncategorized', 15],
    ]);
    expect(buckets.get('2025-02')).toEqual({ income: 0, expenses: 0, cats: new Map([['Shopping', 0]]) });
    expect([...buckets.keys()].sort()).toEqual(['2025-02', '2025-03']);
  });

  it('keeps the whole months of the newest rows, without their oldest month, which may have begun before them', () => {
    const cases = [
      {
        name: 'three months, newest first',
        rows: [tx('chk', '2025-03-04', '-1'), tx('chk', '2025-02-20', '-2'), tx('chk', '2025-01-31', '-3'), tx('chk', '2025-01-02', '-4')],
        kept: ['2025-03-04', '2025-02-20'],
      },
      { name: 'one month alone', rows: [tx('chk', '2025-03-04', '-1'), tx('chk', '2025-03-01', '-2')], kept: [] },
      { name: 'rows without a date stay', rows: [tx('chk', '2025-03-04', '-1'), tx('chk', '', '-2'), tx('chk', '2025-02-01', '-3')], kept: ['2025-03-04', ''] },
      { name: 'none', rows: [], kept: [] },
    ];
    for (const c of cases) expect(wholeMonthsOf(c.rows).map((row) => row.date)).withContext(c.name).toEqual(c.kept);
  });

  it('measures change against the month before', () => {
    const cases = [
      { a: 150, b: 100, change: 50 },
      { a: 50, b: 100, change: -50 },
      { a: 50, b: -100, change: 150 },
      { a: 500, b: 0, change: 100 },
      { a: 0, b: 0, change: 0 },
    ];
    for (const c of cases) expect(change(c.a, c.b)).withContext(`${c.a} against ${c.b}`).toBe(c.change);
  });

  describe('headline cards', () => {
    const base = { balance: 1234.5, netWorthChange: 12.5, income: 500, expenses: 200, previousIncome: 0, previousExpenses: 400 };
    const on = (day: number) => new Date(2025, 2, day, 9);

    it('shows the month-over-month badges from the 10th on, not on the 9th', () => {
      const ninth = statCards({ ...base, now: on(9) }, moneyText);
      const tenth = statCards({ ...base, now: on(10) }, moneyText);
      expect(ninth.map((card) => card.badge)).toEqual(['12.50%', '', '', 'Saving']);
      expect(tenth.map((card) => card.badge)).toEqual(['12.50%', '100.00%', '50.00%', 'Saving']);
      // Income up is good; expenses down is good too.
      expect(tenth.map((card) => card.badgeUp)).toEqual([true, true, true, true]);
    });

    it('labels, values, icons and the savings rate', () => {
      const cards = statCards({ ...base, now: on(20) }, moneyText);
      expect(cards.map((card) => [card.label, card.sub, card.value, card.icon, card.iconBg, card.iconColor])).toEqual([
        ['Total Balance', 'All accounts', '$1,234.50', 'wallet', '#fce7f3', '#8f2d56'],
        ['Income', 'This month', '$500.00', 'money-bag', '#dbeafe', '#006ba6'],
        ['Expenses', 'This month', '$200.00', 'money-send', '#fce7f3', '#d81159'],
        ['Savings Rate', 'This month', '60%', 'money-jar', '#fef3c7', '#ffbc42'],
      ]);
    });

    it('shows a negative total with its minus sign, and a deficit or no rate', () => {
      const cases = [
        { name: 'deficit', income: 100, expenses: 250, rate: '-150%', badge: 'Deficit', up: false },
        { name: 'break even', income: 100, expenses: 100, rate: '0%', badge: '', up: true },
        { name: 'no income', income: 0, expenses: 100, rate: '—', badge: '', up: true },
      ];
      for (const c of cases) {
        const cards = statCards({ ...base, balance: -1500.25, netWorthChange: -5, income: c.income, expenses: c.expenses, now: on(20) }, moneyText);
        expect(cards[0].value).withContext(c.name).toBe('-$1,500.25');
        expect([cards[0].badge, cards[0].badgeUp]).withContext(c.name).toEqual(['5.00%', false]);
        expect([cards[3].value, cards[3].badge, cards[3].badgeUp]).withContext(c.name).toEqual([c.rate, c.badge, c.up]);
      }
    });

    it('a rising expense is a red badge, an income drop too', () => {
      const cards = statCards({ ...base, income: 50, previousIncome: 100, expenses: 600, now: on(15) }, moneyText);
      expect([cards[1].badge, cards[1].badgeUp]).toEqual(['50.00%', false]);
      expect([cards[2].badge, cards[2].badgeUp]).toEqual(['50.00%', false]);
    });
  });

  describe('closing balances', () => {
    const types = accountTypes([account('chk', 'depository', 'checking', '0', null), account('cc', 'credit', 'credit_card', null, '0')]);

    it('walks back from the current balance, recording each month once', () => {
      const transactions = [tx('chk', '2025-03-05', '200', 'Income'), tx('chk', '2025-02-11', '-30')];
      expect([...closingBalances(transactions, types, 1000)]).toEqual([
        ['2025-03', 1000],
        ['2025-02', 800],
      ]);
    });

    it('walks back newest first whatever order the transactions come in', () => {
      const newestFirst = [tx('chk', '2025-03-05', '200', 'Income'), tx('chk', '2025-02-11', '-30'), tx('chk', '2025-01-02', '-5')];
      const expected: [string, number][] = [
        ['2025-03', 1000],
        ['2025-02', 800],
        ['2025-01', 830],
      ];
      expect([...closingBalances(newestFirst, types, 1000)]).toEqual(expected);
      expect([...closingBalances([newestFirst[2], newestFirst[0], newestFirst[1]], types, 1000)]).toEqual(expected);
    });

    it('adds back a credit-type account charge, and counts transfers too', () => {
      const transactions = [
        tx('chk', '2025-03-05', '200', 'Income'),
        tx('cc', '2025-03-07', '50'),
        tx('chk', '2025-03-01', '-100', 'Transfers & Fees'),
        tx('chk', '2025-01-20', '-30'),
      ];
      expect([...closingBalances(transactions, types, 1000)]).toEqual([
        ['2025-03', 1000],
        ['2025-01', 950],
      ]);
    });

    it('charts the last months of the range and today, a month without transactions has no point', () => {
      const closing = new Map([
        ['2024-10', 500],
        ['2024-12', 800.4],
        ['2025-03', 1000],
      ]);
      const all = netWorthChart(closing, 0, 1100.6, MARCH_20);
      expect(all.labels).toEqual(['Oct 24', 'Dec 24', 'Mar 25']);
      expect(all.values).toEqual([500, 800, 1101]);
      expect(all.pctChange).toBeCloseTo(120.12, 6);
      expect(all.pctLabel).toBe('since Oct 24');

      const year = new Map(['2024-06', '2024-07', '2024-08', '2024-09', '2024-10', '2024-11', '2024-12', '2025-01'].map((key, i) => [key, 100 * (i + 1)]));
      const six = netWorthChart(year, 6, 1000, MARCH_20);
      expect(six.labels).toEqual(['Aug 24', 'Sep 24', 'Oct 24', 'Nov 24', 'Dec 24', 'Jan 25', 'Mar 25']);
      expect(six.pctChange).toBeCloseTo(233.333, 2);
      expect(six.pctLabel).toBe('since Aug 24');
      expect(netWorthChart(year, 12, 1000, MARCH_20).labels.length).toBe(9);

      // Nothing recorded: today's point alone, no change.
      const none = netWorthChart(new Map(), 6, 1100.6, MARCH_20);
      expect([none.labels, none.values, none.pctChange, none.pctLabel]).toEqual([['Mar 25'], [1101], 0, '']);
      // A reference of 0 gives no change.
      expect(netWorthChart(new Map([['2025-01', 0]]), 6, 50, MARCH_20).pctChange).toBe(0);
    });
  });

  it('forecasts the cash left to spend', () => {
    const accounts = [
      account('chk', 'depository', 'checking', '', '1200'),
      account('sav', 'depository', 'savings', '800', null),
      account('cc', 'credit', 'credit_card', '700', '300'),
    ];
    const cases = [
      { name: 'planner free cash', income: 3000, expenses: 1200, planner: 450, free: 450, pct: 40 },
      { name: 'income less expenses', income: 3000, expenses: 1200, planner: 0, free: 1800, pct: 40 },
      { name: 'overspent', income: 1000, expenses: 1500, planner: undefined, free: 0, pct: 100 },
      { name: 'no income: what the accounts hold', income: 0, expenses: 100, planner: -5, free: 2000, pct: 0 },
    ];
    for (const c of cases) {
      expect(cashForecast(accounts, c.income, c.expenses, c.planner))
        .withContext(c.name)
        .toEqual({ available: 2000, accountCount: 2, freeCash: c.free, pct: c.pct });
    }
  });

  it('breaks spending down by category, largest first', () => {
    const breakdown = spendingBreakdown([
      ['Shopping', 50],
      ['Groceries', 150],
      ['Refunds', 0],
      ['Travel', -20],
    ]);
    expect(breakdown).toEqual([
      { category: 'Groceries', amount: 150, pct: 75, color: '#65a30d' },
      { category: 'Shopping', amount: 50, pct: 25, color: '#d97706' },
    ]);
  });

  it('takes the last six months of cash flow with their average net', () => {
    const months = new Map(
      ['2024-09', '2024-10', '2024-11', '2024-12', '2025-01', '2025-02', '2025-03'].map((key, i) => [key, { income: 1000 + i, expenses: 900.4 }]),
    );
    const flow = cashFlow(months);
    expect(flow.labels).toEqual(['Oct', 'Nov', 'Dec', 'Jan', 'Feb', 'Mar']);
    expect(flow.income).toEqual([1001, 1002, 1003, 1004, 1005, 1006]);
    expect(flow.expenses).toEqual([900, 900, 900, 900, 900, 900]);
    expect(flow.avgNet).toBe(103);
    expect(cashFlow(new Map())).toEqual({ labels: [], income: [], expenses: [], avgNet: 0 });
  });

  describe('budget', () => {
    const bucket = (expenses: number) => ({ income: 0, expenses, cats: new Map<string, number>() });
    const summary = (expenses: number) => ({ income: 0, expenses }) as MonthSummary;

    it('sums a stored month, and shows nothing left when overspent', () => {
      expect(storedBudget([{ budgeted: 100, spent: 90 }, { budgeted: 50, spent: 110 }])).toEqual({
        total: 150,
        spent: 200,
        pct: 133,
        remaining: 0,
        estimated: false,
      });
      expect(storedBudget([{ budgeted: 0, spent: 10 }])?.pct).toBe(0);
      expect(storedBudget([])).toBeNull();
      expect(storedBudget(undefined)).toBeNull();
    });

    it('estimates from last month, else the mean of earlier months with spending', () => {
      const cases = [
        {
          name: 'last month',
          buckets: new Map([['2025-02', bucket(400)], ['2025-01', bucket(100)], ['2025-03', bucket(100)]]),
          expected: { total: 400, spent: 100, pct: 25, remaining: 300, estimated: true },
        },
        {
          name: 'mean of earlier months',
          buckets: new Map([['2024-12', bucket(300)], ['2025-01', bucket(100)], ['2024-11', bucket(0)], ['2025-03', bucket(250)]]),
          expected: { total: 200, spent: 250, pct: 125, remaining: 0, estimated: true },
        },
        {
          name: 'only this month: not an estimate',
          buckets: new Map([['2025-03', bucket(250)]]),
          expected: { total: 250, spent: 250, pct: 100, remaining: 0, estimated: false },
        },
        { name: 'nothing', buckets: new Map(), expected: { total: 0, spent: 0, pct: 0, remaining: 0, estimated: false } },
      ];
      for (const c of cases) expect(bucketBudget(c.buckets, c.buckets.get('2025-03')?.expenses ?? 0, MARCH_20)).withContext(c.name).toEqual(c.expected);
    });

    it('estimates from the analysis over every earlier month', () => {
      const summaries = { '2024-12': summary(300), '2025-01': summary(0), '2025-03': summary(90) };
      expect(summaryBudget(summaries, 0, MARCH_20)).toEqual({ total: 150, spent: 90, pct: 60, remaining: 60, estimated: true });
      // Without a summary of this month, this month's own figure is the spending.
      expect(summaryBudget({ '2025-02': summary(200) }, 50, MARCH_20)).toEqual({ total: 200, spent: 50, pct: 25, remaining: 150, estimated: true });
      expect(summaryBudget({ '2025-03': summary(80) }, 80, MARCH_20)).toEqual({ total: 80, spent: 80, pct: 100, remaining: 0, estimated: false });
    });
  });

  it('gives the savings runway and the card usage', () => {
    const accounts = [
      account('sav', 'depository', 'Savings', '900', null),
      account('mm', 'depository', 'money_market', null, '300'),
      account('chk', 'depository', 'checking', '5000', null),
      account('cc1', 'credit', 'credit_card', '700', '300'),
      account('cc2', 'depository', 'credit_card', null, '-100'),
    ];
    expect(savingsBalance(accounts)).toBe(1200);
    const buckets = new Map([
      ['2025-01', { income: 0, expenses: 400, cats: new Map() }],
      ['2025-02', { income: 0, expenses: 0, cats: new Map() }],
      ['2025-03', { income: 0, expenses: 9000, cats: new Map() }],
    ]);
    expect(bucketAverageSpending(buckets, MARCH_20)).toBe(400);
    expect(runwayMonths(1200, 400)).toBe(3);
    expect(runwayMonths(1199, 400)).toBe(2);
    expect(runwayMonths(0, 400)).toBeNull();
    expect(runwayMonths(1200, 0)).toBeNull();

    expect(creditUsage(accounts)).toEqual({ used: 400, limit: 1100, pct: 36, cardCount: 2 });
    expect(creditUsage([])).toEqual({ used: 0, limit: 0, pct: 0, cardCount: 0 });
    expect([80, 76, 75, 51, 50, 0].map(creditColor)).toEqual(['#d81159', '#d81159', '#ffbc42', '#ffbc42', '#0496ff', '#0496ff']);
  });

  describe('upcoming bills', () => {
    const bill = (event_id: string, due_date: string, status = 'upcoming'): DashboardBill => ({
      event_id,
      title: event_id,
      expected_amount: 10,
      due_date,
      status,
    });

    it('lists bills from today on, soonest first, at most six', () => {
      const events = [
        bill('yesterday', '2025-03-19'),
        bill('h', '2025-04-10'),
        bill('today', '2025-03-20'),
        bill('paid', '2025-03-21', 'paid'),
        bill('skipped', '2025-03-21', 'skipped'),
        bill('late', '2025-03-22', 'overdue'),
        bill('d', '2025-03-25'),
        bill('e', '2025-03-28'),
        bill('f', '2025-04-01'),
        bill('g', '2025-04-05'),
      ];
      expect(upcomingBills(events, '2025-03-20').map((event) => event.event_id)).toEqual(['today', 'late', 'd', 'e', 'f', 'g']);
    });

    it('the 30-day window, the frequency labels and the more-bills line', () => {
      expect(localDatePlus(MARCH_20, 0)).toBe('2025-03-20');
      expect(localDatePlus(MARCH_20, 30)).toBe('2025-04-19');
      expect(localDatePlus(new Date(2025, 11, 15), 30)).toBe('2026-01-14');
      const labels: [unknown, string][] = [
        [undefined, 'one-time'],
        ['30', 'one-time'],
        [0, 'one-time'],
        [7, 'weekly'],
        [8, 'weekly'],
        [14, 'biweekly'],
        [30, 'monthly'],
        [40, 'monthly'],
        [91, 'quarterly'],
        [182, 'semiannual'],
        [221, 'annual'],
        [365, 'annual'],
      ];
      for (const [days, label] of labels) expect(frequencyLabel(days)).withContext(String(days)).toBe(label);
      expect([5, 6, 7].map((rows) => moreBillsText(rows))).toEqual(['', '+ 1 more bill', '+ 2 more bills']);
    });
  });

  it('takes three insights with their fallbacks', () => {
    const insights = topInsights([
      { title: 'Cancel the gym', detail: 'Unused since May', potential_savings_annual: 480 },
      { description: 'Coffee adds up', potential_savings: 120 },
      { title: '', description: 'Fees', detail: '', potential_savings_annual: 60, potential_savings: 5 },
      { title: 'fourth' },
    ]);
    expect(insights).toEqual([
      { title: 'Cancel the gym', detail: 'Unused since May', potential_savings_annual: 480 },
      { title: 'Coffee adds up', detail: 'Coffee adds up', potential_savings_annual: 120 },
      { title: 'Fees', detail: 'Fees', potential_savings_annual: 60 },
    ]);
  });

  it('names the month and its last day', () => {
    expect(longMonthName(MARCH_20)).toBe('March');
    expect(endOfMonthLabel(MARCH_20)).toBe('Mar 31');
    expect(endOfMonthLabel(new Date(2024, 1, 3))).toBe('Feb 29');
  });
});
