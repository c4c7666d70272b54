import { dashboardAccount } from '../../core/finance/dashboard-fixtures';
import { Dashboard } from '../../core/finance/finance-results';
import { budgetNavAccounts, navAccountLabel, navBalance, navMoneyText } from './budget-nav-accounts';

const account = dashboardAccount;

describe('budget nav balance', () => {
  const cases = [
    { name: 'checking takes available first', fields: { balance_available: '10.5', balance_ledger: '12' }, balance: 10.5 },
    { name: 'checking falls back to ledger', fields: { balance_ledger: '12' }, balance: 12 },
    { name: 'empty available text is skipped', fields: { balance_available: ' ', balance_ledger: '12' }, balance: 12 },
    { name: 'credit type takes ledger first', fields: { type: 'credit', balance_available: '900', balance_ledger: '100' }, balance: 100 },
    { name: 'loan takes ledger first', fields: { type: 'loan', balance_available: '1', balance_ledger: '-5000' }, balance: -5000 },
    { name: 'credit card subtype takes ledger first', fields: { type: 'other', subtype: 'credit_card', balance_available: '900', balance_ledger: '100' }, balance: 100 },
    { name: 'credit falls back to available', fields: { type: 'credit', balance_available: '900', balance_ledger: '' }, balance: 900 },
    { name: 'no balance at all', fields: {}, balance: null },
    { name: 'both empty texts', fields: { balance_available: '', balance_ledger: '' }, balance: null },
    { name: 'text that is no number', fields: { balance_available: 'n/a' }, balance: null },
    { name: 'negative checking stays negative', fields: { balance_available: '-20.25' }, balance: -20.25 },
  ];
  for (const c of cases) {
    it(c.name, () => expect(navBalance(account(c.fields))).withContext(c.name).toBe(c.balance));
  }
});

describe('budget nav accounts', () => {
  it('lists every dashboard account in order with its balance', () => {
    const dashboard: Dashboard = {
      accounts: [
        account({ id: 'a1', balance_available: '5' }),
        account({ id: 'a2', type: 'credit', subtype: 'credit_card', balance_ledger: '70', institution: 'Citibank', last_four: '9999' }),
      ],
      transactions: [],
      failed_accounts: [],
    };
    const listed = budgetNavAccounts(dashboard);
    expect(listed.map((a) => [a.id, a.balance, a.type, a.enrollment_id])).toEqual([
      ['a1', 5, 'depository', 'e1'],
      ['a2', 70, 'credit', 'e1'],
    ]);
  });

  it('labels an account with four characters of its bank and its last four digits', () => {
    expect(navAccountLabel({ institution: 'Browser Bank', last_four: '1234' })).toBe('Brow ···1234');
    expect(navAccountLabel({ institution: 'BoA', last_four: '0001' })).toBe('BoA ···0001');
  });

  it('writes money with a sign and two decimals, "--" for none', () => {
    const cases: [number | null, string][] = [
      [null, '--'],
      [0, '$0.00'],
      [1234.5, '$1,234.50'],
      [-1234.5, '-$1,234.50'],
    ];
    for (const [value, text] of cases) expect(navMoneyText(value)).withContext(String(value)).toBe(text);
  });
});
