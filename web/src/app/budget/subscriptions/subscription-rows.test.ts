import { SmartAnalysis } from '../../core/finance/finance-results';
import { ResolvedIcon } from '../../shared/merchant-icon/merchant-icon.service';
import { calendarDate, searchRows, subscriptionLists, yearlyCost } from './subscription-rows';

const resolve = (text: string): ResolvedIcon => ({ displayName: `Shown ${text}`, iconUrl: '', domain: '', initials: 'XX', color: '#000' });
const analysis = (charges: unknown[]): SmartAnalysis => ({ recurring: { recurring_charges: charges }, merchant_profiles: {} });

describe('subscription rows', () => {
  const yearlyCases: { name: string; annual: unknown; amount: unknown; frequency: string; expected: number }[] = [
    { name: 'the charge\'s own yearly text', annual: '$155.88', amount: '$12.99', frequency: 'monthly', expected: 155.88 },
    { name: 'a yearly number', annual: 240, amount: 20, frequency: 'monthly', expected: 240 },
    { name: 'a negative yearly text as its magnitude', annual: '-$1,200.00', amount: '$100', frequency: 'monthly', expected: 1200 },
    { name: 'weekly from the amount', annual: '', amount: '$10.00', frequency: 'weekly', expected: 520 },
    { name: 'biweekly', annual: 0, amount: '$100.00', frequency: 'biweekly', expected: 2600 },
    { name: 'quarterly', annual: null, amount: '$30', frequency: 'quarterly', expected: 120 },
    { name: 'semiannual', annual: 'n/a', amount: '$50', frequency: 'semiannual', expected: 100 },
    { name: 'annual', annual: undefined, amount: '$99', frequency: 'annual', expected: 99 },
    { name: 'another frequency counts as monthly', annual: undefined, amount: '$5', frequency: 'irregular', expected: 60 },
    { name: 'nothing readable', annual: 'x', amount: 'free', frequency: 'monthly', expected: 0 },
  ];
  for (const c of yearlyCases) {
    it(`reads the yearly cost: ${c.name}`, () => {
      expect(yearlyCost(c.annual, c.amount, c.frequency)).toBeCloseTo(c.expected, 6);
    });
  }

  it('splits cancellable subscriptions from the other charges, largest yearly cost first, and sums them all', () => {
    const lists = subscriptionLists(
      analysis([
        { merchant: 'Netflix', amount: '$15.49', annual_cost: '$185.88', frequency: 'Monthly', cancellable: true, category: 'Entertainment', next_expected: '2026-12-03' },
        { merchant: 'Spotify', amount: '$12.99', annual_cost: '$155.88', frequency: 'monthly', cancellable: true },
        { merchant: 'City Power', amount: '$90.00', frequency: 'monthly', cancellable: false, is_essential: true },
        { merchant: 'Gym', amount: 40, frequency: 'monthly' },
        { amount: '$0', annual_cost: '$0.00' },
      ]),
      resolve,
    );
    expect(lists.subscriptions.map((r) => r.merchant)).toEqual(['Netflix', 'Spotify']);
    // A charge without "cancellable" true is not a subscription here.
    expect(lists.others.map((r) => r.merchant)).toEqual(['City Power', 'Gym']);
    expect(lists.annualCost).toBeCloseTo(185.88 + 155.88 + 1080 + 480, 6);
    expect(lists.monthlyCost).toBeCloseTo(lists.annualCost / 12, 6);
    const [netflix, spotify] = lists.subscriptions;
    expect(netflix).toEqual(jasmine.objectContaining({ frequency: 'monthly', displayName: 'Shown Netflix', category: 'Entertainment', next_expected: '2026-12-03' }));
    expect(spotify.annual_cost_str).toBe('$155.88');
    expect(spotify.category).toBe('Uncategorized');
    const gym = lists.others[1];
    expect([gym.amount, gym.annual_cost_str, gym.cancellable, gym.is_essential, gym.occurrences]).toEqual(['$40.00', '$480.00', false, false, 0]);
  });

  it('gives empty lists and no cost without recurring charges', () => {
    for (const a of [null, {}, { recurring: {} }, { recurring: { recurring_charges: 'none' } }] as (SmartAnalysis | null)[]) {
      expect(subscriptionLists(a, resolve)).toEqual({ subscriptions: [], others: [], annualCost: 0, monthlyCost: 0 });
    }
  });

  it('searches the display name, the merchant and the category in any case', () => {
    const { others } = subscriptionLists(
      analysis([
        { merchant: 'ACME*GYM', amount: '$40', category: 'Health & Medical' },
        { merchant: 'Water Co', amount: '$30', category: 'Utilities & Phone' },
      ]),
      resolve,
    );
    expect(searchRows(others, 'acme').map((r) => r.merchant)).toEqual(['ACME*GYM']);
    expect(searchRows(others, 'UTILITIES').map((r) => r.merchant)).toEqual(['Water Co']);
    expect(searchRows(others, 'shown').length).toBe(2);
    expect(searchRows(others, 'nothing')).toEqual([]);
  });

  it('shows a calendar date as MM/DD/YYYY of that day', () => {
    expect(calendarDate('2026-03-05', '--')).toBe('03/05/2026');
    expect(calendarDate('', '--')).toBe('--');
    expect(calendarDate('soon', '--')).toBe('--');
  });
});
