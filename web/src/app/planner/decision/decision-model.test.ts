import {
  amountReady,
  decisionArguments,
  decisionMoney,
  failureText,
  latestPurchaseDate,
  localDateKey,
  shortDate,
  verdictKind,
} from './decision-model';

describe('purchase decision model', () => {
  it('reads the verdict kind from a text or an object key', () => {
    const cases: [unknown, string][] = [
      ['Comfortable', 'Comfortable'],
      [{ Tight: { tight_dates: [] } }, 'Tight'],
      [{ Risky: { lowest_balance: 1, lowest_date: '2026-12-20' } }, 'Risky'],
      [{ CantAfford: { negative_date: '2026-12-20', shortfall: 5 } }, 'CantAfford'],
      [{}, 'Comfortable'],
    ];
    for (const [verdict, kind] of cases) expect(verdictKind(verdict as never)).withContext(JSON.stringify(verdict)).toBe(kind);
  });

  it('builds the arguments, leaving out what is not set, and refuses a malformed date', () => {
    expect(decisionArguments({ amount: 250, description: '', date: '2026-12-20', recurring: '' })).toEqual({ args: { amount: 250, date: '2026-12-20' } });
    expect(decisionArguments({ amount: 9.99, description: 'Gym', date: '', recurring: 'monthly' })).toEqual({
      args: { amount: 9.99, description: 'Gym', recurring: 'monthly' },
    });
    for (const date of ['2026-1-5', 'Dec 20, 2026', '20261220']) {
      expect(decisionArguments({ amount: 1, description: '', date, recurring: '' })).withContext(date).toEqual({ error: 'Please enter a valid date.' });
    }
  });

  it('allows a check only for an amount above 0', () => {
    const cases: [number | null, boolean][] = [[0, false], [null, false], [-1, false], [Number.NaN, false], [0.01, true]];
    for (const [amount, ready] of cases) expect(amountReady(amount)).withContext(String(amount)).toBe(ready);
  });

  it('writes whole-dollar money and short dates', () => {
    expect(decisionMoney(-120.4)).toBe('-$120');
    expect(decisionMoney(1523.45)).toBe('$1,523');
    expect(decisionMoney(-0.2)).toBe('$0');
    expect(shortDate('2025-03-05')).toBe('Mar 5, 2025');
    expect(shortDate(null)).toBe('');
  });

  it('takes today and the last selectable day from the local clock', () => {
    // 21:30 on 31 December in Los Angeles is already 1 January in UTC.
    const lateEvening = new Date(2026, 11, 31, 21, 30);
    expect(localDateKey(lateEvening)).toBe('2026-12-31');
    expect(latestPurchaseDate(lateEvening)).toBe('2028-12-31');
  });

  it('turns a failure into its text', () => {
    expect(failureText('No cached transactions. Connect a bank account first.')).toBe('No cached transactions. Connect a bank account first.');
    expect(failureText(new Error('boom'))).toBe('boom');
    expect(failureText({})).toBe('Unknown error');
  });
});
