import { TransactionDateGroup } from './transaction-rows';

export const TRANSACTIONS_CSV_HEADER = 'Date,Merchant,Description,Category,Amount,Type,Account';

/** A CSV field: quoted, with its quotes doubled, when it holds a comma, a quote or a line break. */
export function csvField(value: string): string {
  return /[",\r\n]/.test(value) ? `"${value.replace(/"/g, '""')}"` : value;
}

/** The shown rows as CSV, in their shown order; lines end in a line feed except the last. */
export function transactionsCsv(groups: TransactionDateGroup[]): string {
  const lines = [TRANSACTIONS_CSV_HEADER];
  for (const group of groups) {
    for (const row of group.transactions) {
      lines.push(
        [
          row.date,
          row.displayName,
          row.description,
          row.category,
          row.amount.toFixed(2),
          row.isIncome ? 'Income' : 'Expense',
          row.accountLabel,
        ]
          .map(csvField)
          .join(','),
      );
    }
  }
  return lines.join('\n');
}

/** "Wexo_Transactions_2026-12-14.csv", dated by the UTC day. */
export function transactionsCsvFileName(now: Date): string {
  return `Wexo_Transactions_${now.toISOString().slice(0, 10)}.csv`;
}
