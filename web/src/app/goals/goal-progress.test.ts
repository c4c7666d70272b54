import { DashboardAccount } from '../core/finance/finance-results';
import { Goal } from './goal-model';
import {
  GoalAmounts,
  contributionHint,
  detectedDebts,
  estimatedCompletion,
  goalProgress,
  goalStatus,
  goalTotals,
  monthlyEstimate,
  monthsUntil,
  shownGoals,
  withDebtGoal,
} from './goal-progress';
import { WizardEntry, entryOfPreset, goalsOfEntries, wizardBlock, withEstimatedContributions } from './goal-wizard';

/** Mid-December 2026, local time. */
const NOW = new Date(2026, 11, 17, 9, 30);

const amounts = (over: Partial<GoalAmounts>): GoalAmounts => ({
  targetAmount: null,
  savedAmount: null,
  monthlyContribution: null,
  targetDate: '',
  ...over,
});

const goal = (over: Partial<Goal>): Goal => ({
  id: 'g1',
  name: 'Car',
  icon: 'credit-card',
  color: '#f59e0b',
  type: 'save-up',
  targetAmount: 0,
  savedAmount: 0,
  monthlyContribution: 0,
  targetDate: '',
  createdAt: '2026-12-01T00:00:00.000Z',
  ...over,
});

describe('goal progress', () => {
  const statusCases: { name: string; goal: Partial<GoalAmounts>; label: string; key: string }[] = [
    { name: '600 a month against 625 needed', goal: { targetAmount: 10000, savedAmount: 2500, monthlyContribution: 600, targetDate: '2027-12-10' }, label: 'On track', key: 'on-track' },
    { name: '400 a month against 625 needed', goal: { targetAmount: 10000, savedAmount: 2500, monthlyContribution: 400, targetDate: '2027-12-10' }, label: 'At risk', key: 'at-risk' },
    { name: 'exactly 0.8 of what is needed', goal: { targetAmount: 10000, savedAmount: 2500, monthlyContribution: 500, targetDate: '2027-12-10' }, label: 'On track', key: 'on-track' },
    { name: 'date this month', goal: { targetAmount: 1000, savedAmount: 100, monthlyContribution: 900, targetDate: '2026-12-31' }, label: 'Past due', key: 'at-risk' },
    { name: 'date last year', goal: { targetAmount: 1000, savedAmount: 0, targetDate: '2025-06-01' }, label: 'Past due', key: 'at-risk' },
    { name: 'complete with its date this month', goal: { targetAmount: 1000, savedAmount: 1000, targetDate: '2026-12-01' }, label: 'Completed', key: 'completed' },
    { name: 'funded beyond its target', goal: { targetAmount: 1000, savedAmount: 1500 }, label: 'Completed', key: 'completed' },
    { name: 'no date', goal: { targetAmount: 1000, savedAmount: 0 }, label: 'On track', key: 'on-track' },
  ];
  for (const c of statusCases) {
    it(`status: ${c.name}`, () => {
      const status = goalStatus(amounts(c.goal), NOW);
      expect(status.label).withContext(c.name).toBe(c.label);
      expect(status.key).withContext(c.name).toBe(c.key);
    });
  }

  const progressCases: { target: number | null; saved: number | null; want: number }[] = [
    { target: null, saved: 50, want: 0 },
    { target: 0, saved: 50, want: 0 },
    { target: 1000, saved: 333, want: 33 },
    { target: 1000, saved: 1500, want: 100 },
  ];
  for (const c of progressCases) {
    it(`progress of ${c.saved} over ${c.target} is ${c.want}`, () => {
      expect(goalProgress({ targetAmount: c.target, savedAmount: c.saved })).toBe(c.want);
    });
  }

  it('counts calendar months only', () => {
    expect(monthsUntil('2027-01-01', NOW)).toBe(1);
    expect(monthsUntil('2026-12-31', NOW)).toBe(0);
    expect(monthsUntil('2027-12-01', NOW)).toBe(12);
    expect(monthsUntil('', NOW)).toBeNull();
  });

  const estimateCases: { name: string; goal: Partial<GoalAmounts>; want: number }[] = [
    { name: '1,200 without a date', goal: { targetAmount: 1200 }, want: 100 },
    { name: '1,200 due in five months', goal: { targetAmount: 1200, targetDate: '2027-05-15' }, want: 240 },
    { name: '1,000 due in three months, rounded up', goal: { targetAmount: 1000, targetDate: '2027-03-01' }, want: 334 },
    { name: 'due this month: the whole rest', goal: { targetAmount: 900, savedAmount: 100, targetDate: '2026-12-20' }, want: 800 },
    { name: 'saved beyond the target', goal: { targetAmount: 900, savedAmount: 1000 }, want: 0 },
    { name: 'no target', goal: { targetDate: '2027-05-15' }, want: 0 },
  ];
  for (const c of estimateCases) {
    it(`monthly estimate: ${c.name}`, () => expect(monthlyEstimate(amounts(c.goal), NOW)).toBe(c.want));
  }

  const hintCases: { name: string; goal: Partial<GoalAmounts>; want: string }[] = [
    { name: 'estimate and pace', goal: { targetAmount: 1200, monthlyContribution: 50 }, want: '$100.00/mo. needed · ~24 months at this rate' },
    { name: 'estimate only', goal: { targetAmount: 1200 }, want: '$100.00/mo. needed' },
    { name: 'nothing to go on', goal: {}, want: 'Set a target to see estimate' },
  ];
  for (const c of hintCases) {
    it(`hint: ${c.name}`, () => expect(contributionHint(amounts(c.goal), NOW)).toBe(c.want));
  }

  it('estimates completion as the short month and year', () => {
    expect(estimatedCompletion(amounts({ targetAmount: 1200, monthlyContribution: 500 }), NOW)).toBe('Mar 2027');
    expect(estimatedCompletion(amounts({ targetAmount: 1200, savedAmount: 1200, monthlyContribution: 5 }), NOW)).toBe('Goal reached!');
    expect(estimatedCompletion(amounts({ targetAmount: 1200 }), NOW)).toBe('');
  });

  it('sums the shown goals of a tab, filtered by name', () => {
    const goals = [
      goal({ id: 'a', name: 'Emergency Fund', targetAmount: 1000, savedAmount: 250, monthlyContribution: 50 }),
      goal({ id: 'b', name: 'Vacation', targetAmount: 3000, savedAmount: 3000, monthlyContribution: 25 }),
      goal({ id: 'c', name: 'Visa', type: 'pay-down', targetAmount: 800 }),
    ];
    expect(shownGoals(goals, 'save-up', '').map((g) => g.id)).toEqual(['a', 'b']);
    expect(shownGoals(goals, 'save-up', 'FUND').map((g) => g.id)).toEqual(['a']);
    expect(shownGoals(goals, 'pay-down', '').map((g) => g.id)).toEqual(['c']);
    expect(goalTotals(shownGoals(goals, 'save-up', ''))).toEqual({ target: 4000, saved: 3250, monthly: 75, progress: 81 });
    expect(goalTotals([]).progress).toBe(0);
  });

  it('offers credit accounts as debts and adds each only once', () => {
    const accounts = [
      { id: 'c1', name: '', type: 'credit', subtype: 'credit_card', institution: 'First Platypus Bank', last_four: '4321', balance_ledger: '-1234.50', balance_available: null },
      { id: 'c2', name: 'Travel Card', type: 'credit', subtype: 'credit_card', institution: 'Acme', last_four: '1111', balance_ledger: null, balance_available: '-80' },
      { id: 'k1', name: 'Checking', type: 'depository', subtype: 'checking', institution: 'Acme', last_four: '2222', balance_ledger: '10', balance_available: '10' },
    ] as unknown as DashboardAccount[];
    const debts = detectedDebts(accounts);
    expect(debts.map((d) => [d.name, d.balance])).toEqual([
      ['First Platyp \u00b7\u00b7\u00b74321', 1234.5],
      ['Travel Card', 80],
    ]);
    const once = withDebtGoal([], debts[0], 'id-1', NOW);
    const twice = withDebtGoal(once, debts[0], 'id-2', NOW);
    expect(twice.length).toBe(1);
    expect(twice[0]).toEqual(jasmine.objectContaining({ type: 'pay-down', icon: 'credit-card', color: '#6366f1', targetAmount: 1234.5, savedAmount: 0 }));
  });
});

describe('goal wizard', () => {
  const entry = (over: Partial<WizardEntry>): WizardEntry => ({ ...entryOfPreset({ name: 'Car', icon: 'credit-card', color: '#f59e0b' }), ...over });

  const blockCases: { name: string; step: 1 | 2 | 3 | 4; selected?: number; entries: Partial<WizardEntry>[]; want: string }[] = [
    { name: 'nothing picked', step: 1, selected: 0, entries: [], want: 'Pick at least one goal to continue' },
    { name: 'one picked', step: 1, selected: 1, entries: [], want: '' },
    { name: 'blank name', step: 2, entries: [{ name: '  ' }], want: 'Each goal needs a name' },
    { name: 'negative target', step: 2, entries: [{ targetAmount: -1 }], want: 'Target for "Car" must be 0 or more' },
    { name: 'date without target', step: 2, entries: [{ targetDate: '2027-01-01' }], want: 'Add a target amount for "Car" or clear its date' },
    { name: 'targets fine', step: 2, entries: [{ targetAmount: 100, targetDate: '2027-01-01' }, {}], want: '' },
    { name: 'negative saved', step: 3, entries: [{ savedAmount: -5 }], want: 'Saved amount for "Car" must be 0 or more' },
    { name: 'saved above target', step: 3, entries: [{ targetAmount: 100, savedAmount: 150 }], want: '"Car" already exceeds its target' },
    { name: 'negative contribution', step: 4, entries: [{ monthlyContribution: -50 }], want: 'Monthly contribution for "Car" must be 0 or more' },
  ];
  for (const c of blockCases) {
    it(`holds back Continue: ${c.name}`, () => {
      expect(wizardBlock(c.step, c.selected ?? c.entries.length, c.entries.map(entry))).withContext(c.name).toBe(c.want);
    });
  }

  it('fills missing contributions with their estimate when step 4 opens', () => {
    const filled = withEstimatedContributions(
      [entry({ targetAmount: 1200 }), entry({ targetAmount: 1200, targetDate: '2027-05-15' }), entry({ targetAmount: 1200, monthlyContribution: 10 }), entry({})],
      NOW,
    );
    expect(filled.map((e) => e.monthlyContribution)).toEqual([100, 240, 10, null]);
  });

  it('turns the entries into goals of the active tab, unset amounts as 0', () => {
    let n = 0;
    const goals = goalsOfEntries([entry({ targetAmount: 500 })], 'pay-down', () => `id-${++n}`, NOW);
    expect(goals).toEqual([
      { id: 'id-1', name: 'Car', icon: 'credit-card', color: '#f59e0b', type: 'pay-down', targetAmount: 500, savedAmount: 0, monthlyContribution: 0, targetDate: '', createdAt: NOW.toISOString() },
    ]);
  });
});
