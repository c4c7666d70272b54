import { Insight } from '../../core/finance/finance-results';
import { insightType, llmConfigured, savingsTotals, searchInsights, tintClasses } from './insight-types';

const insight = (type: string, title: string, monthly: unknown, annual: unknown, detail = ''): Insight =>
  ({ type, title, detail, action: '', potential_savings_monthly: monthly, potential_savings_annual: annual }) as Insight;

describe('insight types', () => {
  const typeCases = [
    { type: 'subscription_audit', icon: 'credit-card', label: 'Subscription', tint: 'blue' },
    { type: 'fee_waste', icon: 'money-remove-02', label: 'Fees', tint: 'red' },
    { type: 'dining_intelligence', icon: 'restaurant-01', label: 'Dining', tint: 'amber' },
    { type: 'pet_expense', icon: 'dog-01', label: 'Pet', tint: 'violet' },
    { type: 'side_hustle', icon: 'briefcase-01', label: 'Side Hustle', tint: 'violet' },
    { type: 'crypto_tip', icon: 'lightbulb', label: 'Insight', tint: 'none' },
    { type: 'constructor', icon: 'lightbulb', label: 'Insight', tint: 'none' },
  ];
  for (const c of typeCases) {
    it(`shows ${c.type} with its icon, label and tint`, () => {
      expect(insightType(c.type)).toEqual({ icon: c.icon, label: c.label, tint: c.tint as never });
    });
  }

  it('gives a tint family its four classes and "none" no class', () => {
    expect(tintClasses('emerald')).toBe('bg-emerald-50 text-emerald-600 dark:bg-emerald-500/10 dark:text-emerald-400');
    expect(tintClasses('none')).toBe('');
  });

  const configCases: { name: string; settings: unknown; expected: boolean }[] = [
    { name: 'a stored key', settings: { provider_keys: { anthropic: '', openai: 'sk-…abcd' } }, expected: true },
    { name: 'only empty keys', settings: { provider_keys: { anthropic: '', openai: '' } }, expected: false },
    { name: 'keys that are not texts', settings: { provider_keys: { anthropic: true, openai: 3 } }, expected: false },
    { name: 'no keys object', settings: {}, expected: false },
    { name: 'no answer', settings: null, expected: false },
  ];
  for (const c of configCases) {
    it(`counts a provider as configured: ${c.name}`, () => {
      expect(llmConfigured(c.settings as never)).toBe(c.expected);
    });
  }

  it('sums the savings of every insight, a missing value as 0', () => {
    const totals = savingsTotals([insight('a', 'A', 10.5, 126), insight('b', 'B', undefined, 'x'), insight('c', 'C', 4, 48)]);
    expect(totals.monthly).toBeCloseTo(14.5, 6);
    expect(totals.annual).toBe(174);
  });

  it('searches titles, details and type labels in any case', () => {
    const list = [
      insight('dining_intelligence', 'Cook at home', 1, 12),
      insight('fee_waste', 'Stop paying ATM fees', 1, 12, 'Use in-network machines'),
      insight('mystery', 'Something else', 1, 12),
    ];
    expect(searchInsights(list, 'DINING').map((i) => i.title)).toEqual(['Cook at home']);
    expect(searchInsights(list, 'in-network').map((i) => i.title)).toEqual(['Stop paying ATM fees']);
    expect(searchInsights(list, 'insight').map((i) => i.title)).toEqual(['Something else']);
    expect(searchInsights(list, '  ').length).toBe(3);
  });
});
