import { SmartAnalysis } from '../../core/finance/finance-results';
import { ResolvedIcon } from '../../shared/merchant-icon/merchant-icon.service';
import { calendarDate, searchRows, subscriptionLists, upcomingCharge, yearlyCost } from './subscription-rows';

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
        { merchant: 'Spotify', amount: '$12.99', annual_cost: '$155.88', frequency: 'monthly', cancellable: true, next_expected: '2026-11-20' },
        { merchant: 'Adobe', amount: '$85.00', annual_cost: '$1020.00', frequency: 'monthly', cancellable: true },
        { merchant: 'City Power', amount: '$90.00', frequency: 'monthly', cancellable: false, is_essential: true },
        { merchant: 'Gym', amount: 40, frequency: 'monthly' },
        { amount: '$0', annual_cost: '$0.00' },
      ]),
      resolve,
      new Date(2026, 11, 1),
    );
    expect(lists.subscriptions.map((r) => r.merchant)).toEqual(['Adobe', 'Netflix', 'Spotify']);
    // A charge without "cancellable" true is not a subscription here.
    expect(lists.others.map((r) => r.merchant)).toEqual(['City Power', 'Gym']);
    expect(lists.annualCost).toBeCloseTo(1020 + 185.88 + 155.88 + 1080 + 480, 6);
    expect(lists.monthlyCost).toBeCloseTo(lists.annualCost / 12, 6);
    const [adobe, netflix, spotify] = lists.subscriptions;
    expect(adobe.annual_cost_str).toBe('$1,020.00');
    // A next charge already past shows the one after it.
    expect(spotify.next_expected).toBe('2026-12-20');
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

  const upcoming = [
    { name: 'a date not past', expected: '2026-12-20', frequency: 'monthly', shown: '2026-12-20' },
    { name: 'today', expected: '2026-12-17', frequency: 'monthly', shown: '2026-12-17' },
    { name: 'a month past, monthly', expected: '2026-11-20', frequency: 'monthly', shown: '2026-12-20' },
    { name: 'months past, monthly', expected: '2026-03-05', frequency: 'monthly', shown: '2027-01-05' },
    { name: 'the 31st in shorter months', expected: '2026-10-31', frequency: 'monthly', shown: '2026-12-31' },
    { name: 'the 31st into February', expected: '2027-01-31', frequency: 'monthly', shown: '2027-02-28', today: new Date(2027, 1, 3) },
    { name: 'weekly', expected: '2026-12-01', frequency: 'weekly', shown: '2026-12-22' },
    { name: 'biweekly', expected: '2026-12-01', frequency: 'biweekly', shown: '2026-12-29' },
    { name: 'quarterly', expected: '2026-06-10', frequency: 'quarterly', shown: '2027-03-10' },
    { name: 'annual across the year', expected: '2025-02-01', frequency: 'annual', shown: '2027-02-01' },
    { name: 'an unknown frequency, as monthly', expected: '2026-11-30', frequency: 'sometimes', shown: '2026-12-30' },
    { name: 'no date', expected: '', frequency: 'monthly', shown: '' },
    { name: 'an unreadable date', expected: 'soon', frequency: 'monthly', shown: 'soon' },
  ];
  for (const c of upcoming) {
    it(`moves a next charge on: ${c.name}`, () => {
      expect(upcomingCharge(c.expected, c.frequency, c.today ?? new Date(2026, 11, 17))).toBe(c.shown);
    });
  }

  it('shows a calendar date as MM/DD/YYYY of that day', () => {
    expect(calendarDate('2026-03-05', '--')).toBe('03/05/2026');
    expect(calendarDate('', '--')).toBe('--');
    expect(calendarDate('soon', '--')).toBe('--');
  });
});
