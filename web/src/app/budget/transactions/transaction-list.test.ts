import { DashboardAccount } from '../../core/finance/finance-results';
import {
  ListedTransaction,
  accountOptions,
  displayAmount,
  displayDate,
  distinctCategories,
  filterTransactions,
  isIncoming,
} from './transaction-list';

function row(id: string, description: string, category: string, account_id: string): ListedTransaction {
  return { id, amount: '-1', date: '2026-11-01', description, category, status: 'posted', account_id };
}

describe('budget transaction list', () => {
  const rows = [
    row('1', 'Daily Grind Coffee', 'Food & Dining', 'a1'),
    row('2', 'Payroll', 'Income', 'a2'),
    row('3', 'GRIND HOUSE', '', 'a2'),
    row('4', 'Corner Shop', 'Shopping', 'a1'),
  ];

  it('filters by search text (any case), category and account together', () => {
    const cases = [
      { filters: { search: '', category: '', account: '' }, ids: ['1', '2', '3', '4'] },
      { filters: { search: 'grind', category: '', account: '' }, ids: ['1', '3'] },
      { filters: { search: 'grind', category: '', account: 'a2' }, ids: ['3'] },
      { filters: { search: '', category: 'Shopping', account: '' }, ids: ['4'] },
      { filters: { search: '', category: 'Shop', account: '' }, ids: [] },
      { filters: { search: 'payroll', category: 'Income', account: 'a1' }, ids: [] },
    ];
    for (const c of cases) {
      expect(filterTransactions(rows, c.filters).map((r) => r.id)).withContext(JSON.stringify(c.filters)).toEqual(c.ids);
    }
  });

  it('lists the distinct non-empty categories sorted', () => {
    expect(distinctCategories([...rows, row('5', 'x', 'Income', 'a1')])).toEqual(['Food & Dining', 'Income', 'Shopping']);
  });

  it('names accounts by four letters of the institution and the last four digits', () => {
    const account = { id: 'a1', institution: 'Chase Bank', last_four: '4242' } as DashboardAccount;
    expect(accountOptions([account])).toEqual([{ id: 'a1', name: 'Chas ...4242' }]);
  });

  it('names an account without last four digits, as the imported rows have, by its name', () => {
    const imported = { id: 'import', name: 'Imported transactions', institution: 'CSV import', last_four: '' } as DashboardAccount;
    expect(accountOptions([imported])).toEqual([{ id: 'import', name: 'Imported transactions' }]);
  });

  it('shows the calendar day of the date text in any time zone', () => {
    expect(displayDate('2026-11-01')).toBe('11/01/2026');
    expect(displayDate('2027-01-31')).toBe('01/31/2027');
  });

  it('writes money in with "+" and money out without a sign', () => {
    const cases: [string, string, boolean][] = [
      ['-12.5', '$12.50', false],
      ['12.5', '+$12.50', true],
      ['1234.567', '+$1,234.57', true],
      ['-4385.2', '$4,385.20', false],
      ['0', '$0.00', false],
    ];
    for (const [amount, shown, incoming] of cases) {
      expect(displayAmount(amount)).withContext(amount).toBe(shown);
      expect(isIncoming(amount)).withContext(amount).toBe(incoming);
    }
  });
});
