import { SmartAnalysis } from '../../core/finance/finance-results';
import { duplicateRows, feeRows, incomeSourceRows, moreCount, priceHikeRows, recurringRows, suspiciousRows } from './detector-rows';

/** The detectors' results as the analysis delivers them: lists inside objects, money as display texts. */
const ANALYSIS: SmartAnalysis = {
  price_hikes: {
    price_hikes: [{ merchant: 'Tidal', old_amount: '$9.99', new_amount: '$10.99', increase_pct: '10.0%', frequency: 'monthly' }],
    count: 1,
  },
  duplicates: {
    duplicate_groups: [
      { functional_group: 'Music Streaming', services: [{ name: 'Tidal', merchant: 'TIDAL' }, { merchant: 'SPOTIFY' }], potential_savings: '$10.99' },
    ],
    count: 1,
  },
  suspicious: {
    suspicious_transactions: [
      { date: '2026-03-04', description: 'ODD SHOP', amount: '-$1,250.00', reasons: ['Unusually large', 'New merchant'] },
    ],
    count: 1,
  },
  fees: { fees: [{ description: 'ATM WITHDRAWAL FEE', date: '2026-03-05', amount: '$3.50', fee_type: 'ATM Fee' }], summary: { count: 1 } },
  planner: {
    recurring_charges: [
      { name: 'Gym', merchant: 'IRON GYM', amount: -40, monthly_amount: 40, frequency: 'monthly' },
      { merchant: 'Insurer', amount: 'n/a', monthly_amount: 100, frequency: 'quarterly' },
      { description: 'Paper', amount: 5, frequency: 'weekly' },
      { amount: 120, frequency: 'annual' },
    ],
    income_sources: [{ name: 'Northfield Payroll', merchant: 'NORTHFIELD', source: 'detected', amount: 4385.2, frequency: 'biweekly' }, { source: 'manual', monthly_amount: -50 }],
  },
};

describe('detector rows', () => {
  it('reads the lists inside the detectors\' objects, with money texts as numbers', () => {
    expect(priceHikeRows(ANALYSIS)).toEqual([{ merchant: 'Tidal', oldPrice: 9.99, newPrice: 10.99, increase: 10.99 - 9.99 }]);
    expect(duplicateRows(ANALYSIS)).toEqual([{ services: 'Tidal, SPOTIFY', reason: 'Music Streaming' }]);
    expect(suspiciousRows(ANALYSIS)).toEqual([{ date: '2026-03-04', description: 'ODD SHOP', amount: 1250, reason: 'Unusually large; New merchant' }]);
    expect(feeRows(ANALYSIS)).toEqual([{ date: '2026-03-05', description: 'ATM WITHDRAWAL FEE', amount: 3.5, reason: 'ATM Fee' }]);
  });

  it('reads plain lists too, with each field\'s fallbacks', () => {
    const plain: SmartAnalysis = {
      price_hikes: [{ description: 'Stream', previous_amount: 5, current_amount: '7.50' }],
      duplicates: [{ merchants: ['A', 'B'] }, { description: 'Two clouds', category: 'Storage' }],
      suspicious: [{ merchant: 'M', amount: 20, flag: 'Odd hour' }, { description: 'N', amount: -1 }],
      fees: [{ merchant: 'Bank', amount: '-$2.00', type: 'Wire' }, { description: 'Fee', amount: 1 }],
    };
    expect(priceHikeRows(plain)).toEqual([{ merchant: 'Stream', oldPrice: 5, newPrice: 7.5, increase: 2.5 }]);
    expect(duplicateRows(plain)).toEqual([
      { services: 'A, B', reason: 'Similar services' },
      { services: 'Two clouds', reason: 'Storage' },
    ]);
    expect(suspiciousRows(plain).map((r) => [r.description, r.amount, r.reason])).toEqual([
      ['M', 20, 'Odd hour'],
      ['N', 1, 'Unusual activity'],
    ]);
    expect(feeRows(plain).map((r) => [r.description, r.amount, r.reason])).toEqual([
      ['Bank', 2, 'Wire'],
      ['Fee', 1, 'Fee charged'],
    ]);
    for (const read of [priceHikeRows, duplicateRows, suspiciousRows, feeRows]) expect(read(null)).toEqual([]);
  });

  it('reads how many flagged charges and fees were left out, 0 when none is said or it is no count', () => {
    const cut: SmartAnalysis = { suspicious: { suspicious_transactions: [], more_count: 850 }, fees: { fees: [], more_count: 20 } };
    expect([moreCount(cut, 'suspicious'), moreCount(cut, 'fees')]).toEqual([850, 20]);
    const odd: SmartAnalysis = { suspicious: { more_count: '12' }, fees: [{ description: 'Fee', amount: 1 }] };
    expect([moreCount(odd, 'suspicious'), moreCount(odd, 'fees'), moreCount(ANALYSIS, 'fees'), moreCount(null, 'fees')]).toEqual([0, 0, 0, 0]);
  });

  it('costs the recurring charges by their frequency, largest first', () => {
    expect(recurringRows(ANALYSIS).map((r) => [r.merchant, r.amount, r.frequency, r.annual])).toEqual([
      ['IRON GYM', 40, 'monthly', 480],
      ['Insurer', 100, 'quarterly', 400],
      ['Paper', 5, 'weekly', 260],
      ['Unknown', 120, 'annual', 120],
    ]);
  });

  it('names an income source by its name, never by where it came from', () => {
    expect(incomeSourceRows(ANALYSIS)).toEqual([
      { source: 'Northfield Payroll', amount: 4385.2, frequency: 'biweekly' },
      { source: 'Unknown', amount: 50, frequency: 'monthly' },
    ]);
  });
});
