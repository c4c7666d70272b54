import { CategoryRule } from '../../core/native/commands';
import {
  AVAILABLE_CATEGORIES,
  conditionLine,
  emptyForm,
  formFromRule,
  matchCountText,
  operatorSymbol,
  operatorsFor,
  savedRule,
  valuePlaceholder,
} from './rule-form';

function rule(over: Partial<CategoryRule>): CategoryRule {
  return {
    id: 'r1',
    stage: 'default',
    conditions: [],
    actions: [],
    enabled: true,
    sort_order: 0,
    source: 'manual',
    match_count: 0,
    created_at: '',
    updated_at: '',
    ...over,
  };
}

describe('rule form', () => {
  it('writes each operator as the rule list shows it, an unknown one unchanged', () => {
    const cases: [string, string][] = [
      ['contains', 'contains'],
      ['is', 'equals'],
      ['is_not', '≠'],
      ['does_not_contain', 'excludes'],
      ['gt', '>'],
      ['lt', '<'],
      ['gte', '≥'],
      ['lte', '≤'],
      ['starts_with', 'starts_with'],
      ['toString', 'toString'],
    ];
    for (const [op, shown] of cases) expect(operatorSymbol(op)).withContext(op).toBe(shown);
    expect(conditionLine({ field: 'counterparty', op: 'is_not', value: 'ACME Co' })).toBe('counterparty ≠ "ACME Co"');
  });

  it('offers amount operators and placeholder for amounts, text ones otherwise', () => {
    expect(operatorsFor('amount').map((o) => o.key)).toEqual(['gt', 'lt', 'gte', 'lte', 'is']);
    expect(operatorsFor('amount').find((o) => o.key === 'is')?.label).toBe('Equals');
    for (const field of ['description', 'counterparty', 'account_id']) {
      expect(operatorsFor(field).map((o) => o.key)).withContext(field).toEqual(['contains', 'is', 'is_not', 'does_not_contain']);
      expect(valuePlaceholder(field)).toBe('e.g. NETFLIX');
    }
    expect(operatorsFor('description').find((o) => o.key === 'is')?.label).toBe('Exactly matches');
    expect(valuePlaceholder('amount')).toBe('50.00');
  });

  it('offers the twenty categories, "Food & Dining" first and by default', () => {
    expect(AVAILABLE_CATEGORIES.length).toBe(20);
    expect(AVAILABLE_CATEGORIES[0]).toBe('Food & Dining');
    expect(AVAILABLE_CATEGORIES[19]).toBe('Business');
    expect(emptyForm()).toEqual({
      conditions: [{ field: 'counterparty', op: 'contains', value: '' }],
      category: 'Food & Dining',
      subcategory: '',
    });
  });

  it('saves only conditions with a value, as typed, and a trimmed subcategory when given', () => {
    const cases = [
      { name: 'only blank', conditions: ['', '   '], subcategory: 'x', saved: null },
      {
        name: 'blank dropped, value kept as typed',
        conditions: [' Netflix ', '  '],
        subcategory: '  ',
        saved: {
          conditions: [{ field: 'description', op: 'contains', value: ' Netflix ' }],
          actions: [{ field: 'category', value: 'Entertainment' }],
        },
      },
      {
        name: 'with subcategory',
        conditions: ['NETFLIX'],
        subcategory: ' Streaming ',
        saved: {
          conditions: [{ field: 'description', op: 'contains', value: 'NETFLIX' }],
          actions: [
            { field: 'category', value: 'Entertainment' },
            { field: 'subcategory', value: 'Streaming' },
          ],
        },
      },
    ];
    for (const c of cases) {
      const form = {
        conditions: c.conditions.map((value) => ({ field: 'description', op: 'contains', value })),
        category: 'Entertainment',
        subcategory: c.subcategory,
      };
      expect(savedRule(form)).withContext(c.name).toEqual(c.saved);
    }
  });

  it('fills the form from a rule with copies, falling back to the default category', () => {
    const stored = rule({
      conditions: [{ field: 'amount', op: 'gt', value: '50' }],
      actions: [
        { field: 'subcategory', value: 'Coffee' },
        { field: 'category', value: 'Shopping' },
      ],
    });
    const form = formFromRule(stored);
    expect(form).toEqual({ conditions: [{ field: 'amount', op: 'gt', value: '50' }], category: 'Shopping', subcategory: 'Coffee' });
    form.conditions[0].value = '99';
    expect(stored.conditions[0].value).toBe('50');
    expect(formFromRule(rule({ actions: [] }))).toEqual({ conditions: [], category: 'Food & Dining', subcategory: '' });
  });

  it('counts matches in the singular only for one', () => {
    expect(matchCountText(0)).toBe('0 matching transactions');
    expect(matchCountText(1)).toBe('1 matching transaction');
    expect(matchCountText(20)).toBe('20 matching transactions');
  });
});
