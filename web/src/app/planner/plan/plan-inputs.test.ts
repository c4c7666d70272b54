import { dashboardAccount } from '../../core/finance/dashboard-fixtures';
import { Dashboard, MonthSummary, SmartAnalysis } from '../../core/finance/finance-results';
import {
  EMPTY_RETIREMENT,
  PlanGoalInput,
  analysisCharges,
  analysisIncomeSources,
  bankAccounts,
  manualIncomeEntries,
  monthlyAverage,
  parseStoredInputs,
  planArguments,
  planCsvFileName,
  planFigures,
  planInputsCsv,
  plainAmount,
  resetManualIncomeQuestion,
} from './plan-inputs';

function month(income: number, expenses: number): MonthSummary {
  return { income, expenses, net: income - expenses, savings_rate: null, spending_by_category: [], spending_by_subcategory: [], weekday_spending: [] };
}

function dashboard(accounts: Dashboard['accounts']): Dashboard {
  return { accounts, transactions: [], failed_accounts: [] };
}

const GOAL: PlanGoalInput = {
  id: 'g1',
  name: 'Emergency Fund',
  type: 'save-up',
  targetAmount: 10000,
  savedAmount: 2500,
  monthlyContribution: 300,
  targetDate: '2027-06-30',
};

describe('plan inputs', () => {
  it('sends goals_json as the empty text without goals, and in the plan field names with them', () => {
    const none = planArguments('moderate', [], 'Raise soon', EMPTY_RETIREMENT);
    expect(none).toEqual({
      risk_tolerance: 'moderate',
      goals_json: '',
      additional_context: 'Raise soon',
      retirement_json: '{"current_age":null,"target_age":null,"savings":null,"monthly_contribution":null,"employer_match":null}',
    });
    const some = planArguments('aggressive', [GOAL], '', { ...EMPTY_RETIREMENT, current_age: 32 });
    expect(JSON.parse(some.goals_json)).toEqual([
      { name: 'Emergency Fund', type: 'save-up', target: 10000, saved: 2500, monthly: 300, targetDate: '2027-06-30' },
    ]);
    expect(JSON.parse(some.retirement_json).current_age).toBe(32);
  });

  it('takes each bank account once, a debt by its ledger balance', () => {
    const accounts = bankAccounts(
      dashboard([
        dashboardAccount({ id: 'a1', institution: 'Chase', last_four: '1234', name: 'Checking', balance_available: '1523.45', balance_ledger: '1600' }),
        dashboardAccount({ id: 'a1', institution: 'Chase', last_four: '1234', name: 'Checking', balance_available: '1' }),
        dashboardAccount({ id: 'c1', institution: 'Amex', last_four: '9', type: 'credit', subtype: 'credit_card', balance_ledger: '500', balance_available: '4500' }),
        dashboardAccount({ id: '', institution: '', last_four: '', name: '', type: '', balance_available: null, balance_ledger: null }),
      ]),
    );
    expect(accounts).toEqual([
      { name: 'Chase - 1234', type: 'depository', balance: 1523.45, source: 'teller' },
      { name: 'Amex - 9', type: 'credit', balance: 500, source: 'teller' },
      { name: 'Account', type: 'depository', balance: 0, source: 'teller' },
    ]);
    const figures = planFigures(accounts, [], [], 0, 0);
    expect([figures.depositoryTotal, figures.debtTotal, figures.netWorth]).toEqual([1523.45, 500, 1023.45]);
  });

  it('averages the three months before this one, leaving out months at 0', () => {
    const cases: [string, Record<string, MonthSummary>, number, number][] = [
      ['four months with the current', { '2026-08': month(1000, 900), '2026-09': month(2000, 800), '2026-10': month(3000, 700), '2026-11': month(9999, 9999) }, 2000, 800],
      ['only the current month', { '2026-11': month(1200, 600) }, 1200, 600],
      ['a month without income', { '2026-09': month(0, 300), '2026-10': month(3000, 600) }, 3000, 450],
      ['no months', {}, 0, 0],
    ];
    for (const [name, summaries, income, expenses] of cases) {
      expect(monthlyAverage(summaries, '2026-11', 'income')).withContext(name).toBe(income);
      expect(monthlyAverage(summaries, '2026-11', 'expenses')).withContext(name).toBe(expenses);
    }
  });

  it('reads the savings rate, the variable spending and the goals total', () => {
    const cases: [number, number, number][] = [
      [5000, 4000, 20],
      [1000, 1050, -5],
      [0, 300, 0],
    ];
    for (const [income, spending, rate] of cases) {
      expect(planFigures([], [], [], income, spending).savingsRate).withContext(`${income}/${spending}`).toBe(rate);
    }
    const figures = planFigures([], [{ name: 'Rent', amount: 1500, source: 'detected' }], [GOAL, { ...GOAL, targetAmount: 500 }], 5000, 1200);
    expect([figures.totalCharges, figures.variableSpending, figures.goalsTotal]).toEqual([1500, 0, 10500]);
  });

  it('reads the analysis: income largest first, nameless and zero entries dropped, charges from the detector as fallback', () => {
    const analysis: SmartAnalysis = {
      planner: {
        income_sources: [
          { name: 'Payroll', amount: 4200 },
          { merchant: 'SIDE GIG', monthly_amount: '$1,250.50' },
          { name: 'Rent share', amount: 300, source: 'manual', source_id: 'm1' },
          { name: '', amount: 100 },
          { name: 'Zero', amount: 0 },
        ],
        recurring_charges: [],
      },
      recurring: {
        recurring_charges: [
          { merchant: 'Netflix', amount: 10 },
          { merchant: 'Gym', amount: 40 },
          { merchant: 'Old', amount: 99, is_active: false },
          { name: 'Spotify', monthly_amount: 25 },
        ],
      },
    };
    const { detected, manual } = analysisIncomeSources(analysis);
    expect(detected.map((e) => [e.name, e.amount])).toEqual([['Payroll', 4200], ['SIDE GIG', 1250.5]]);
    expect(manual).toEqual([{ name: 'Rent share', amount: 300, source: 'manual', source_id: 'm1', frequency: 'monthly' }]);
    expect(analysisCharges(analysis).map((c) => [c.name, c.amount])).toEqual([['Gym', 40], ['Spotify', 25], ['Netflix', 10]]);
    expect(plainAmount({})).toBe(0);
    expect(plainAmount('-12.5')).toBe(12.5);
  });

  it('maps the manual income list, as a list or inside "sources"', () => {
    const entry = { source_id: 's1', name: 'Tutoring', amount: -200 };
    const expected = [{ name: 'Tutoring', amount: 200, source: 'manual', source_id: 's1', frequency: 'monthly' }];
    expect(manualIncomeEntries([entry])).toEqual(expected as never);
    expect(manualIncomeEntries({ ok: true, sources: [entry] })).toEqual(expected as never);
    expect(manualIncomeEntries(null)).toEqual([]);
  });

  it('exports the inputs as CSV, quoting fields with commas, quotes and line breaks', () => {
    const csv = planInputsCsv(
      [
        { name: 'Chase, Checking', type: 'depository', balance: 1523.45, source: 'teller' },
        { name: 'Visa "Gold"', type: 'credit', balance: 500, source: 'teller' },
      ],
      [{ name: 'Pay\nroll', amount: 4200, source: 'detected', source_id: '', frequency: 'monthly' }],
      [{ name: 'Rent', amount: 1500, source: 'manual' }],
      [GOAL],
      planFigures([], [], [], 4200, 3000),
    );
    expect(csv.split('\n').slice(0, 6)).toEqual([
      'Section,Name,Type,Amount',
      'Savings & Investments,"Chase, Checking",Checking/Savings,1523.45',
      'Debts,"Visa ""Gold""",Credit Card,-500.00',
      'Monthly Income,"Pay',
      'roll",detected,4200.00',
      'Recurring Charges,Rent,manual,1500.00',
    ]);
    expect(csv.includes('\r')).toBeFalse();
    expect(csv.split('\n').slice(6)).toEqual([
      'Goals,Emergency Fund,save-up,10000.00',
      '',
      'Summary,,,',
      'Summary,Cash & Savings,,0.00',
      'Summary,Total Debt,,0.00',
      'Summary,Avg Monthly Income,,4200.00',
      'Summary,Avg Monthly Spending,,3000.00',
      'Summary,Net Cash Flow,,1200.00',
      'Summary,Savings Rate %,,29',
      'Summary,Total Recurring Charges,,0.00',
    ]);
    expect(planCsvFileName(new Date(Date.UTC(2026, 11, 17, 3)))).toBe('wexo-plan-2026-12-17.csv');
  });

  it('asks about one entry in the singular', () => {
    expect(resetManualIncomeQuestion(1)).toBe('Reset 1 manual income entry?\n\nDetected income from your bank deposits will not be affected.');
    expect(resetManualIncomeQuestion(3).startsWith('Reset 3 manual income entries?')).toBeTrue();
  });

  it('reads stored inputs leniently and refuses what is no object', () => {
    expect(parseStoredInputs(null)).toBeNull();
    expect(parseStoredInputs('not json')).toBeNull();
    expect(parseStoredInputs('[1]')).toBeNull();
    const stored = parseStoredInputs(
      JSON.stringify({ retirement: { current_age: 40, savings: 'x' }, riskTolerance: 'wild', manualAccounts: [{ name: 'House fund', balance: 100 }] }),
    );
    expect(stored?.retirement).toEqual({ ...EMPTY_RETIREMENT, current_age: 40 });
    expect(stored?.riskTolerance).toBe('');
    expect(stored?.manualAccounts).toEqual([{ name: 'House fund', type: 'depository', balance: 100, source: 'manual' }]);
  });
});
