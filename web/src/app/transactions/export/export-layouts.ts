import { ExportType } from '../../core/native/commands';

/** One report layout of the CSV export, as its card shows it. */
export interface ExportLayout {
  value: ExportType;
  title: string;
  description: string;
  /** A name of the icon registry. */
  icon: string;
}

/** The layouts offered, in order. */
export const EXPORT_LAYOUTS: readonly ExportLayout[] = [
  { value: 'transactions', title: 'Transactions', description: 'All transactions with tags, notes, splits', icon: 'receipt' },
  { value: 'monthly_summary', title: 'Monthly Summary', description: 'Income, spending & net by month', icon: 'bar-chart-3' },
  { value: 'budget_vs_actual', title: 'Budget vs Actual', description: 'Budgeted vs spent per category', icon: 'piggy-bank' },
  { value: 'bills_calendar', title: 'Bills Calendar', description: 'Upcoming & past bill events', icon: 'calendar' },
  { value: 'networth_timeline', title: 'Net Worth', description: 'Assets, liabilities & net worth', icon: 'trending-up' },
];

/** How many lines of an export the preview shows. */
export const PREVIEW_LINES = 20;

/**
 * The first lines of a CSV text (split at line feeds) and, when there are
 * more, a last line that says how many were left out.
 */
export function csvPreview(text: string): string {
  const lines = text.split('\n');
  const shown = lines.slice(0, PREVIEW_LINES).join('\n');
  const more = lines.length - PREVIEW_LINES;
  return more > 0 ? `${shown}\n... (${more} more lines)` : shown;
}

/** The name an export is saved under: "wexo-<layout>-export.csv". */
export function exportFileName(layout: ExportType | undefined): string {
  return `wexo-${layout || 'transactions'}-export.csv`;
}
