/**
 * The report's workbook: a "Summary" sheet with the summary lines and a
 * "Transactions" sheet with the period's rows, written as xlsx bytes by
 * SheetJS, which is loaded on the first export only.
 */

import { ReportAccount, ReportTransaction } from './report-data';
import { SummaryRow } from './report-figures';
import { PeriodKey, utcDateKey } from './report-periods';

export type Cell = string | number;

export interface WorkbookSheets {
  Summary: Cell[][];
  Transactions: Cell[][];
}

/** "Wexo_Report_<period>_<UTC date>.xlsx". */
export function workbookFileName(period: PeriodKey, now: Date): string {
  return `Wexo_Report_${period}_${utcDateKey(now)}.xlsx`;
}

/** The rows of both sheets: the summary under its title and date range, and one row per transaction. */
export function workbookSheets(
  dateRange: string,
  summary: readonly SummaryRow[],
  transactions: readonly ReportTransaction[],
  accounts: ReadonlyMap<string, ReportAccount>,
): WorkbookSheets {
  return {
    Summary: [['Wexo Budget Report'], [dateRange], [], ...summary.map((row) => [row.label, row.value])],
    Transactions: [
      ['Date', 'Description', 'Category', 'Amount', 'Account'],
      ...transactions.map((tx) => [tx.date, tx.description, tx.category, tx.amount, accounts.get(tx.accountId)?.institution ?? '']),
    ],
  };
}

/** The workbook's xlsx file as standard base64. */
export async function workbookBase64(sheets: WorkbookSheets): Promise<string> {
  const XLSX = await import('xlsx');
  const book = XLSX.utils.book_new();
  for (const [name, rows] of Object.entries(sheets)) XLSX.utils.book_append_sheet(book, XLSX.utils.aoa_to_sheet(rows), name);
  return XLSX.write(book, { bookType: 'xlsx', type: 'base64' }) as string;
}
