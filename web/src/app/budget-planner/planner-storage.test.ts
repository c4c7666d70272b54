import {
  BUDGET_AMOUNTS_KEY,
  BUDGET_CUSTOM_KEY,
  BUDGET_SECTION_STATE_KEY,
  readBudgets,
  readCustomKeys,
  readSectionState,
  writeBudgets,
} from './planner-storage';

describe('budget planner storage', () => {
  afterEach(() => [BUDGET_AMOUNTS_KEY, BUDGET_CUSTOM_KEY, BUDGET_SECTION_STATE_KEY].forEach((k) => localStorage.removeItem(k)));

  const cases: { name: string; key: string; text: string | null; read: () => unknown; want: unknown }[] = [
    { name: 'budgets missing', key: BUDGET_AMOUNTS_KEY, text: null, read: readBudgets, want: {} },
    { name: 'budgets unreadable', key: BUDGET_AMOUNTS_KEY, text: '{', read: readBudgets, want: {} },
    { name: 'budgets a list', key: BUDGET_AMOUNTS_KEY, text: '[1]', read: readBudgets, want: {} },
    {
      name: 'budgets with amounts of another kind dropped',
      key: BUDGET_AMOUNTS_KEY,
      text: '{"2026-11":{"fixed:Housing":1500,"x":"12","y":null},"2026-10":3}',
      read: readBudgets,
      want: { '2026-11': { 'fixed:Housing': 1500 } },
    },
    { name: 'custom keys unreadable', key: BUDGET_CUSTOM_KEY, text: 'nope', read: readCustomKeys, want: [] },
    { name: 'custom keys, texts only', key: BUDGET_CUSTOM_KEY, text: '["flexible:Pets",4,null]', read: readCustomKeys, want: ['flexible:Pets'] },
    { name: 'section state, booleans only', key: BUDGET_SECTION_STATE_KEY, text: '{"fixed":false,"income":"yes"}', read: readSectionState, want: { fixed: false } },
  ];
  for (const c of cases) {
    it(`reads ${c.name}`, () => {
      if (c.text !== null) localStorage.setItem(c.key, c.text);
      expect(c.read()).withContext(c.name).toEqual(c.want);
    });
  }

  it('writes the budgets as JSON under their key', () => {
    expect(writeBudgets({ '2026-11': { 'goal:g1': 100 } })).toBeTrue();
    expect(localStorage.getItem('wexo_budget_amounts_v2')).toBe('{"2026-11":{"goal:g1":100}}');
  });
});
