import { ColumnMapping, columnIndexes, emptyMapping, guessMapping, missingRequired, normaliseColumnName } from './import-mapping';

function mapping(fields: Partial<ColumnMapping>): ColumnMapping {
  return { ...emptyMapping(), ...fields };
}

describe('import column mapping', () => {
  it('reduces names to lower case without blanks, "_" and "-"', () => {
    const cases = [
      ['Transaction Date', 'transactiondate'],
      ['transaction_type', 'transactiontype'],
      ['Counter-Party  Name', 'counterpartyname'],
      ['AMOUNT', 'amount'],
    ];
    for (const [name, reduced] of cases) expect(normaliseColumnName(name)).withContext(name).toBe(reduced);
  });

  const guesses: { name: string; headers: string[]; current?: Partial<ColumnMapping>; expected: Partial<ColumnMapping> }[] = [
    {
      name: 'the first column that contains the key wins',
      headers: ['Transaction Date', 'Amount', 'Bank Memo Description', 'Description'],
      expected: { date: 'Transaction Date', amount: 'Amount', description: 'Bank Memo Description' },
    },
    {
      name: 'the household sample',
      headers: ['Date', 'Description', 'Original Description', 'Amount', 'Transaction Type', 'Category', 'Account Name', 'Labels', 'Notes'],
      expected: {
        date: 'Date',
        amount: 'Amount',
        description: 'Description',
        category: 'Category',
        transaction_type: 'Transaction Type',
        account: 'Account Name',
      },
    },
    {
      name: 'names written with "_", "-" and capitals',
      headers: ['COUNTER-PARTY', 'txn_amount', 'transaction_type', 'date'],
      expected: { date: 'date', amount: 'txn_amount', counterparty: 'COUNTER-PARTY', transaction_type: 'transaction_type' },
    },
    {
      name: 'a date column called Posted is not found',
      headers: ['Posted', 'Amount', 'Memo'],
      expected: { amount: 'Amount' },
    },
    {
      name: 'a field no column names keeps its column',
      headers: ['Posted', 'Amount'],
      current: { date: 'Posted', category: 'Kind' },
      expected: { date: 'Posted', amount: 'Amount', category: 'Kind' },
    },
  ];
  for (const c of guesses) {
    it(`guesses the columns: ${c.name}`, () => {
      expect(guessMapping(c.headers, mapping(c.current ?? {}))).toEqual(mapping(c.expected));
    });
  }

  it('names the required fields left unmapped, in field order', () => {
    expect(missingRequired(emptyMapping())).toEqual(['date', 'amount']);
    expect(missingRequired(mapping({ amount: 'Amount', description: 'Memo' }))).toEqual(['date']);
    expect(missingRequired(mapping({ date: 'Posted', amount: 'Amount' }))).toEqual([]);
  });

  it('sends the mapped fields as column numbers among the headers, under the host keys', () => {
    const headers = ['Posted', 'Memo', 'Amount', 'Kind', 'Payee'];
    expect(
      columnIndexes(mapping({ date: 'Posted', amount: 'Amount', description: 'Memo', counterparty: 'Payee' }), headers),
    ).toEqual({ date_col: 0, amount_col: 2, description_col: 1, counterparty_col: 4 });
    expect(columnIndexes(mapping({ category: 'Kind', transaction_type: 'Kind' }), headers)).toEqual({
      category_col: 3,
      transaction_type_col: 3,
    });
    expect(columnIndexes(mapping({ date: 'Gone' }), headers)).toEqual({});
  });
});
