import { dashboardAccount } from '../core/finance/dashboard-fixtures';
import {
  accountEntry,
  accountTotals,
  failedAccountsText,
  institutionCount,
  isMissingCertificate,
  summaryCategories,
  titleCase,
  typeGroups,
} from './account-classes';

const account = dashboardAccount;

describe('accounts: balance of an entry', () => {
  const cases = [
    { name: 'checking, available first', fields: { balance_available: '100', balance_ledger: '90' }, balance: 100, has: true },
    { name: 'card, ledger first', fields: { type: 'credit', subtype: 'credit_card', balance_available: '900', balance_ledger: '100' }, balance: 100, has: true },
    { name: 'card with negative ledger', fields: { type: 'credit', balance_ledger: '-50' }, balance: -50, has: true },
    { name: 'empty texts skipped', fields: { balance_available: '', balance_ledger: '7' }, balance: 7, has: true },
    { name: 'no balance at all', fields: {}, balance: 0, has: false },
    { name: 'unparsable text', fields: { balance_available: 'n/a' }, balance: 0, has: true },
  ];
  for (const c of cases) {
    it(c.name, () => {
      const entry = accountEntry(account(c.fields));
      expect([entry.balance, entry.hasBalance]).withContext(c.name).toEqual([c.balance, c.has]);
    });
  }
});

describe('accounts: classes, totals and groups', () => {
  const ACCOUNTS = [
    account({ id: 'chk', subtype: 'checking', balance_available: '5000' }),
    account({ id: 'sav', type: 'depository', subtype: 'savings', balance_available: '1000' }),
    account({ id: 'card', type: 'credit', subtype: 'credit_card', balance_ledger: '-300', institution: 'Citi', enrollment_id: 'e2' }),
    account({ id: 'home', type: 'other', subtype: 'Mortgage', balance_ledger: '200000', institution: 'Wells', enrollment_id: 'e3' }),
    account({ id: 'ira', type: 'Investment', subtype: 'ira', balance_available: '20000', institution: 'Vanguard', enrollment_id: '' }),
    account({ id: 'pot', type: 'other', subtype: 'prepaid', balance_available: '25', institution: 'Vanguard', enrollment_id: '' }),
    account({ id: 'new', type: 'depository', subtype: 'checking', institution: 'Ally', enrollment_id: 'e4' }),
  ].map(accountEntry);

  it('counts a mortgage and a card by magnitude as liabilities, and only accounts with a balance', () => {
    const totals = accountTotals(ACCOUNTS);
    expect(totals.totalAssets).toBe(5000 + 1000 + 20000 + 25);
    expect(totals.totalLiabilities).toBe(200000 + 300);
    expect(totals.netWorth).toBe(26025 - 200300);
    expect(totals.assetsPercent + totals.liabilitiesPercent).toBeCloseTo(100, 9);
    expect([totals.assetCount, totals.liabilityCount]).toEqual([5, 2]);
  });

  it('splits evenly when nothing has a balance', () => {
    const totals = accountTotals([ACCOUNTS[6]]);
    expect([totals.assetsPercent, totals.liabilitiesPercent, totals.netWorth]).toEqual([50, 50, 0]);
  });

  it('groups by class in screen order, banks by enrollment else name, liability totals negative', () => {
    const groups = typeGroups(ACCOUNTS);
    expect(groups.map((g) => [g.key, g.label, g.icon, g.total, g.isLiability])).toEqual([
      ['cash', 'Cash', 'wallet', 6000, false],
      ['credit', 'Credit', 'credit-card', -300, true],
      ['investment', 'Investments', 'trending-up', 20000, false],
      ['loan', 'Loans', 'landmark', -200000, true],
      ['other', 'Other', 'piggy-bank', 25, false],
    ]);
    expect(groups[0].institutions.map((i) => [i.name, i.accounts.map((a) => a.id)])).toEqual([
      ['Chase', ['chk', 'sav']],
      ['Ally', ['new']],
    ]);
    expect(groups.every((g) => g.expanded)).toBeTrue();
  });

  it('keeps a group closed across rebuilds', () => {
    const groups = typeGroups(ACCOUNTS, new Map([['credit', false]]));
    expect(groups.map((g) => g.expanded)).toEqual([true, false, true, true, true]);
  });

  it('sums the summary per class label, coloured in order of first appearance', () => {
    const { assets, liabilities } = summaryCategories(ACCOUNTS);
    expect(assets).toEqual([
      { label: 'Cash', color: '#00ab9a', amount: 6000 },
      { label: 'Investments', color: '#f10065', amount: 20000 },
      { label: 'Other', color: '#f59e0b', amount: 25 },
    ]);
    expect(liabilities).toEqual([
      { label: 'Credit', color: '#f87171', amount: 300 },
      { label: 'Loans', color: '#fb923c', amount: 200000 },
    ]);
  });
});

describe('accounts: texts', () => {
  it('writes subtypes in title case and counts institutions', () => {
    expect(titleCase('credit_card')).toBe('Credit Card');
    expect(titleCase('money market')).toBe('Money Market');
    expect(titleCase('')).toBe('');
    expect(institutionCount(1)).toBe('1 institution');
    expect(institutionCount(2)).toBe('2 institutions');
  });

  it('names how many accounts failed', () => {
    expect(failedAccountsText(1)).toBe("1 account didn't load. Showing last known balance. ");
    expect(failedAccountsText(3)).toBe("3 accounts didn't load. Showing last known balances. ");
  });

  it('knows the errors of a device without the bank certificate', () => {
    expect(isMissingCertificate('Error: Teller certificate not configured')).toBeTrue();
    expect(isMissingCertificate('teller key not configured')).toBeTrue();
    expect(isMissingCertificate('TELLER CREDENTIALS NOT CONFIGURED')).toBeTrue();
    expect(isMissingCertificate('bank unreachable')).toBeFalse();
  });
});
