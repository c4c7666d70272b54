import { Dashboard, DashboardAccount, DashboardTransaction } from '../../core/finance/finance-results';
import {
  NO_FILTERS,
  TransactionFilters,
  accountOptions,
  buildRows,
  dayLabel,
  distinctCategories,
  isNewestFirst,
  filterAndGroup,
  fmtMoney,
  localDateKey,
  makeSearchTexts,
  rowRelooker,
  searchTextOf,
} from './transaction-rows';

function account(id: string, type: string, subtype: string, institution = 'Chase', lastFour = '1234'): DashboardAccount {
  return { id, name: id, type, subtype, last_four: lastFour, institution, enrollment_id: 'e', balance_available: null, balance_ledger: null };
}

function tx(fields: Partial<DashboardTransaction>): DashboardTransaction {
  return { id: '', account_id: 'chk', amount: '0', date: '2026-12-01', category: '', description: '', status: 'posted', counterparty_name: '', ...fields };
}

const look = { displayName: '', iconUrl: '', domain: '', initials: 'N', color: '#123456' };
const resolve = (text: string) => ({ ...look, displayName: `Name of ${text}` });

function dashboard(transactions: DashboardTransaction[], accounts = [account('chk', 'depository', 'checking'), account('cc', 'credit', 'credit_card', 'Amex', '0005')]): Dashboard {
  return { accounts, transactions, failed_accounts: [] };
}

describe('transaction rows', () => {
  it('drops undated transactions and numbers the ones without an id by date and position', () => {
    const rows = buildRows(dashboard([tx({ date: '' }), tx({ id: '', date: '2026-12-02' }), tx({ id: 'a' })]), resolve);
    expect(rows.map((r) => r.id)).toEqual(['2026-12-02-1', 'a']);
  });

  it('reads income by the sign the account kind gives it', () => {
    const cases = [
      { account_id: 'chk', amount: '20.00', income: true },
      { account_id: 'chk', amount: '-20.00', income: false },
      { account_id: 'cc', amount: '45.10', income: false },
      { account_id: 'cc', amount: '-300', income: true },
      { account_id: 'gone', amount: '5', income: true },
      { account_id: 'chk', amount: 'abc', income: false },
    ];
    const rows = buildRows(dashboard(cases.map((c, i) => tx({ id: `t${i}`, account_id: c.account_id, amount: c.amount }))), resolve);
    expect(rows.map((r) => r.isIncome)).toEqual(cases.map((c) => c.income));
    expect(rows[5].amount).toBe(0);
  });

  it('fills names, labels and the search text from the dashboard and the resolver', () => {
    const [named, plain, unknown] = buildRows(
      dashboard([
        tx({ id: 'a', description: 'SQ *COFFEE', merchant_display_name: 'Blue Bottle', category: 'Food', status: 'pending' }),
        tx({ id: 'b', description: '', counterparty_name: 'ACME Corp', account_id: 'gone' }),
        tx({ id: 'c' }),
      ]),
      resolve,
    );
    expect(named.displayName).toBe('Blue Bottle');
    expect(named.isPending).toBeTrue();
    expect(named.accountLabel).toBe('Chase (\u00b7\u00b7\u00b71234)');
    expect(searchTextOf(named)).toBe('sq *coffee blue bottle food chase (\u00b7\u00b7\u00b71234)');
    expect(plain.description).toBe('ACME Corp');
    expect(plain.displayName).toBe('Name of ACME Corp');
    expect(plain.accountLabel).toBe('');
    expect(unknown.description).toBe('Unknown');
  });

  it('lists accounts and the sorted distinct categories', () => {
    const d = dashboard([tx({ id: 'a', category: 'Travel' }), tx({ id: 'b', category: '' }), tx({ id: 'c', category: 'Food' }), tx({ id: 'd', category: 'Travel' })]);
    expect(accountOptions(d)).toEqual([
      { id: 'chk', label: 'Chase (\u00b7\u00b7\u00b71234)' },
      { id: 'cc', label: 'Amex (\u00b7\u00b7\u00b70005)' },
    ]);
    expect(distinctCategories(buildRows(d, resolve))).toEqual(['Food', 'Travel']);
  });

  it('labels an account without last four digits, as the imported rows have, by its name', () => {
    const imported = { ...account('import', 'depository', 'imported', 'CSV import', ''), name: 'Imported transactions' };
    const d = dashboard([tx({ id: 'i', account_id: 'import' })], [imported]);
    expect(accountOptions(d)).toEqual([{ id: 'import', label: 'Imported transactions' }]);
    expect(buildRows(d, resolve)[0].accountLabel).toBe('Imported transactions');
  });
});

describe('filtering, sorting and grouping', () => {
  const accounts = [account('chk', 'depository', 'checking'), account('twin', 'depository', 'savings'), account('cc', 'credit', 'credit_card', 'Amex', '0005')];
  const rows = buildRows(
    dashboard(
      [
        tx({ id: 'a', date: '2026-12-03', amount: '20', description: 'Payroll', category: 'Income' }),
        tx({ id: 'b', date: '2026-12-01', amount: '-7.5', description: 'Joe COFFEE shop', category: 'Food', account_id: 'twin' }),
        tx({ id: 'c', date: '2026-12-03', amount: '-5', description: 'Parking', category: 'Transport' }),
        tx({ id: 'd', date: '2026-12-02', amount: '12', description: 'Cinema', category: 'Fun', account_id: 'cc' }),
      ],
      accounts,
    ),
    resolve,
  );
  const options = accountOptions(dashboard([], accounts));
  const ids = (filters: Partial<TransactionFilters>) =>
    filterAndGroup(rows, { ...NO_FILTERS, ...filters }, options).groups.flatMap((g) => g.transactions.map((r) => r.id));

  it('keeps the rows each filter names', () => {
    const cases: { filters: Partial<TransactionFilters>; ids: string[] }[] = [
      { filters: {}, ids: ['a', 'c', 'd', 'b'] },
      { filters: { sortAsc: true }, ids: ['b', 'd', 'a', 'c'] },
      { filters: { searchQuery: '  COFFEE ' }, ids: ['b'] },
      { filters: { searchQuery: 'amex' }, ids: ['d'] },
      { filters: { searchQuery: 'name of park' }, ids: ['c'] },
      { filters: { categoryFilter: 'Food' }, ids: ['b'] },
      { filters: { categoryFilter: 'Foo' }, ids: [] },
      // Two accounts with one label filter together.
      { filters: { accountFilter: 'chk' }, ids: ['a', 'c', 'b'] },
      { filters: { accountFilter: 'nobody' }, ids: ['a', 'c', 'd', 'b'] },
      { filters: { dateFrom: '2026-12-02', dateTo: '2026-12-02' }, ids: ['d'] },
      { filters: { dateFrom: '2026-12-02' }, ids: ['a', 'c', 'd'] },
      { filters: { dateTo: '2026-12-02' }, ids: ['d', 'b'] },
    ];
    for (const c of cases) expect(ids(c.filters)).withContext(JSON.stringify(c.filters)).toEqual(c.ids);
  });

  it('searches by the name a later look-up gives, and makes search texts ahead in slices', () => {
    const rows = buildRows(dashboard([tx({ id: 'a', description: 'SQ *BLUE' }), tx({ id: 'b', description: 'TST* PARK' })]), resolve);
    const found = (list: typeof rows, query: string) =>
      filterAndGroup(list, { ...NO_FILTERS, searchQuery: query }, []).groups.flatMap((g) => g.transactions.map((t) => t.id));
    expect(found(rows, 'bottle')).toEqual([]);
    const renamed = rows.map(rowRelooker((text) => ({ ...look, displayName: text.includes('BLUE') ? 'Blue Bottle' : 'Park' })));
    expect(found(renamed, 'bottle')).toEqual(['a']);
    expect(found(renamed, 'name of')).toEqual([]);

    const fresh = rows.map(rowRelooker((text) => ({ ...look, displayName: text })));
    expect(makeSearchTexts(fresh, 1, 1_000)).toBe(2);
    expect(fresh[0].raw).toBe('');
    expect(fresh[1].raw).toBe(searchTextOf({ ...fresh[1], raw: '' }));
  });

  it('orders a newest-first list as it orders any other', () => {
    const newestFirst = buildRows(
      dashboard(
        ['2026-12-03', '2026-12-03', '2026-12-02', '2026-12-01', '2026-12-01', '2026-12-01'].map((date, i) => tx({ id: `n${i}`, date })),
      ),
      resolve,
    );
    const idsOf = (asc: boolean) =>
      filterAndGroup(newestFirst, { ...NO_FILTERS, sortAsc: asc }, options).groups.flatMap((g) => g.transactions.map((r) => r.id));
    expect(idsOf(false)).toEqual(['n0', 'n1', 'n2', 'n3', 'n4', 'n5']);
    expect(idsOf(true)).toEqual(['n3', 'n4', 'n5', 'n2', 'n0', 'n1']);
  });

  it('tells a newest-first list, undated items aside', () => {
    const cases: [string[], boolean][] = [
      [[], true],
      [['2026-12-03'], true],
      [['2026-12-03', '2026-12-03', '', '2026-12-01'], true],
      [['', '2026-12-01', '2026-12-02'], false],
      [['2026-12-01', '2026-12-03'], false],
    ];
    for (const [dates, expected] of cases) expect(isNewestFirst(dates.map((date) => ({ date })))).withContext(dates.join(',')).toBe(expected);
  });

  it('groups by day with the plain sum of signed amounts and a long US label', () => {
    const { groups, count } = filterAndGroup(rows, NO_FILTERS, options);
    expect(count).toBe(4);
    expect(groups.map((g) => [g.date, g.label, g.dayTotal])).toEqual([
      ['2026-12-03', 'December 3, 2026', 15],
      ['2026-12-02', 'December 2, 2026', 12],
      ['2026-12-01', 'December 1, 2026', -7.5],
    ]);
  });

  it('labels and keys dates by the local calendar day', () => {
    expect(dayLabel('2026-01-01')).toBe('January 1, 2026');
    expect(dayLabel('2026-12-14')).toBe('December 14, 2026');
    // Late evening local time is already the next day in UTC west of Greenwich.
    expect(localDateKey(new Date(2026, 2, 8, 23, 30))).toBe('2026-03-08');
    expect(localDateKey(new Date(2026, 10, 1, 0, 0))).toBe('2026-11-01');
  });

  it('writes money with separators, two decimals and a leading minus', () => {
    const cases: [number, string][] = [
      [0, '$0.00'],
      [15, '$15.00'],
      [1234567.891, '$1,234,567.89'],
      [-3, '-$3.00'],
      [-0.5, '-$0.50'],
    ];
    for (const [value, text] of cases) expect(fmtMoney(value)).withContext(String(value)).toBe(text);
  });
});
