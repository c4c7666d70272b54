import { TransactionDateGroup, TransactionRow } from './transaction-rows';
import { csvField, transactionsCsv, transactionsCsvFileName } from './transactions-csv';

function row(fields: Partial<TransactionRow>): TransactionRow {
  return {
    id: 'x', date: '2026-12-01', description: 'd', displayName: 'n', category: '', amount: 0, isIncome: false, isPending: false,
    accountLabel: '', iconUrl: '', initials: '', color: '', domain: '', brandFetchAttempted: false, raw: '', merchantDisplayName: '',
    ...fields,
  };
}

describe('transactions CSV', () => {
  it('quotes only fields with commas, quotes or line breaks, doubling quotes', () => {
    const cases: [string, string][] = [
      ['plain', 'plain'],
      ['', ''],
      ['Smith, Jones & Co', '"Smith, Jones & Co"'],
      ['The "Best" Deli', '"The ""Best"" Deli"'],
      ['two\nlines', '"two\nlines"'],
      ['carriage\rreturn', '"carriage\rreturn"'],
      ['"', '""""'],
    ];
    for (const [value, field] of cases) expect(csvField(value)).withContext(JSON.stringify(value)).toBe(field);
  });

  it('writes the header and one line per shown row in order, without a final line break', () => {
    const groups: TransactionDateGroup[] = [
      { date: '2026-12-02', label: '', dayTotal: 0, transactions: [row({ date: '2026-12-02', displayName: 'Acme, Inc', description: 'ACME "PAY"', category: 'Income', amount: 1200, isIncome: true, accountLabel: 'Chase (···1234)' })] },
      { date: '2026-12-01', label: '', dayTotal: 0, transactions: [row({ date: '2026-12-01', displayName: 'Deli', description: 'DELI', amount: -4.5 }), row({ amount: 3.333 })] },
    ];
    expect(transactionsCsv(groups)).toBe(
      'Date,Merchant,Description,Category,Amount,Type,Account\n' +
        '2026-12-02,"Acme, Inc","ACME ""PAY""",Income,1200.00,Income,Chase (···1234)\n' +
        '2026-12-01,Deli,DELI,,-4.50,Expense,\n' +
        '2026-12-01,n,d,,3.33,Expense,',
    );
    expect(transactionsCsv([])).toBe('Date,Merchant,Description,Category,Amount,Type,Account');
  });

  it('names the file by the UTC day', () => {
    expect(transactionsCsvFileName(new Date('2026-12-15T03:00:00Z'))).toBe('Wexo_Transactions_2026-12-15.csv');
  });
});
