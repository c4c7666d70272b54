import { GOAL_PRESETS, GOALS_STORAGE_KEY, Goal, goalNumber, parseGoals, readGoals, writeGoals } from './goal-model';

const goal = (over: Partial<Goal> = {}): Goal => ({
  id: '0b6f3f4e-8d2a-4c55-9a51-3c1f6b1c2d3e',
  name: 'Vacation',
  icon: 'globe',
  color: '#06b6d4',
  type: 'save-up',
  targetAmount: 1200,
  savedAmount: 300,
  monthlyContribution: 100,
  targetDate: '2027-06-01',
  createdAt: '2026-12-17T06:30:00.000Z',
  ...over,
});

describe('goal model', () => {
  afterEach(() => localStorage.removeItem(GOALS_STORAGE_KEY));

  const parseCases: { name: string; text: string | null; count: number }[] = [
    { name: 'missing', text: null, count: 0 },
    { name: 'not JSON', text: '{nope', count: 0 },
    { name: 'an object, not a list', text: '{"id":"a"}', count: 0 },
    { name: 'JSON null', text: 'null', count: 0 },
    { name: 'empty list', text: '[]', count: 0 },
    { name: 'two goals', text: JSON.stringify([goal(), goal({ id: 'b' })]), count: 2 },
    { name: 'entries that are no objects are dropped', text: JSON.stringify([null, 3, 'x', [1], goal()]), count: 1 },
  ];
  for (const c of parseCases) {
    it(`reads the stored text: ${c.name}`, () => {
      expect(parseGoals(c.text).length).withContext(c.name).toBe(c.count);
    });
  }

  it('writes the whole list under "wexo_goals" and reads it back field for field', () => {
    const goals = [goal(), goal({ id: 'c', type: 'pay-down', name: 'Visa', targetDate: '' })];
    expect(writeGoals(goals)).toBeTrue();
    expect(JSON.parse(localStorage.getItem('wexo_goals')!)).toEqual(goals);
    expect(readGoals()).toEqual(goals);
  });

  it('reads none when the stored text is unreadable', () => {
    localStorage.setItem('wexo_goals', 'not json');
    expect(readGoals()).toEqual([]);
  });

  it('reports a write that storage refuses', () => {
    spyOn(Storage.prototype, 'setItem').and.throwError('QuotaExceededError');
    spyOn(console, 'warn');
    expect(writeGoals([goal()])).toBeFalse();
  });

  it('offers the eight presets in order with their icons and colours', () => {
    expect(GOAL_PRESETS.map((p) => `${p.name}/${p.icon}/${p.color}`)).toEqual([
      'Emergency Fund/shield/#ef4444',
      'Down Payment/landmark/#6366f1',
      'Car/credit-card/#f59e0b',
      'Vacation/globe/#06b6d4',
      'Wedding/star/#ec4899',
      'Education/award/#8b5cf6',
      'Retirement/piggy-bank/#10b981',
      'Savings/money-jar/#f97316',
    ]);
  });

  const numberCases: { value: unknown; want: number }[] = [
    { value: 12.5, want: 12.5 },
    { value: '12', want: 0 },
    { value: null, want: 0 },
    { value: undefined, want: 0 },
    { value: Number.NaN, want: 0 },
    { value: Infinity, want: 0 },
  ];
  for (const c of numberCases) {
    it(`counts ${String(c.value)} as ${c.want}`, () => expect(goalNumber(c.value)).toBe(c.want));
  }
});
