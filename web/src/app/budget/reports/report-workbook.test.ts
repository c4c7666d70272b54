import { read, utils } from 'xlsx';

import { accountMap } from './report-data';
import { TEST_ACCOUNTS, reportRows } from './report-fixtures';
import { workbookBase64, workbookFileName, workbookSheets } from './report-workbook';

describe('report workbook', () => {
  const rows = reportRows(
    { date: '2026-03-02', description: 'Deli', category: 'Food & Dining', amount: '-12.5' },
    { date: '2026-03-03', description: 'Card fee', account_id: 'card', amount: '3' },
    { date: '2026-03-04', description: 'Cash', account_id: 'elsewhere', amount: '1' },
  );
  const summary = [
    { label: 'Transactions', value: '3' },
    { label: 'Total income', value: '+$1.00', positive: true },
  ];

  it('is named by the period and the UTC day', () => {
    expect(workbookFileName('last-3', new Date(Date.UTC(2026, 2, 15, 23, 59)))).toBe('Wexo_Report_last-3_2026-03-15.xlsx');
    expect(workbookFileName('year-2025', new Date(Date.UTC(2026, 0, 1, 0, 1)))).toBe('Wexo_Report_year-2025_2026-01-01.xlsx');
  });

  it('writes the summary and the transactions sheets, which read back as written', async () => {
    const sheets = workbookSheets('Mar 2, 2026 – Mar 4, 2026', summary, rows, accountMap(TEST_ACCOUNTS));
    const book = read(await workbookBase64(sheets), { type: 'base64' });
    expect(book.SheetNames).toEqual(['Summary', 'Transactions']);
    const rowsOf = (name: string) => utils.sheet_to_json<unknown[]>(book.Sheets[name], { header: 1, blankrows: true, defval: '' });
    expect(rowsOf('Summary')).toEqual([['Wexo Budget Report', ''], ['Mar 2, 2026 – Mar 4, 2026', ''], ['', ''], ['Transactions', '3'], ['Total income', '+$1.00']]);
    expect(rowsOf('Transactions')).toEqual([
      ['Date', 'Description', 'Category', 'Amount', 'Account'],
      ['2026-03-02', 'Deli', 'Food & Dining', -12.5, 'Chase'],
      ['2026-03-03', 'Card fee', 'Shopping', 3, 'Citi'],
      ['2026-03-04', 'Cash', 'Shopping', 1, ''],
    ]);
  });
});
