import { ChangeDetectionStrategy, Component, input, output } from '@angular/core';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { moneyText } from '../../../core/finance/money-text';
import { IconPipe } from '../../../shared/icon/icon.pipe';
import { moreLine } from '../../../shared/more-line/more-line';
import { BudgetRow, percentText } from '../report-analyses';
import { ReportAnalyses } from '../report-build';

/** The analyses in screen order, each a card that opens and closes under its header. */
export const ANALYSIS_SECTIONS = [
  { key: 'categories', title: 'Category Deep Dive', icon: 'pie-chart' },
  { key: 'recurring', title: 'Recurring & Subscriptions Audit', icon: 'repeat' },
  { key: 'cash-flow', title: 'Cash Flow Timing', icon: 'calendar' },
  { key: 'merchants', title: 'Merchant Intelligence', icon: 'store' },
  { key: 'year-over-year', title: 'Year-over-Year Comparison', icon: 'chart-line-data-01' },
  { key: 'income', title: 'Income Analysis', icon: 'money-bag' },
  { key: 'budget', title: 'Budget Variance', icon: 'target' },
  { key: 'health', title: 'Financial Health Scorecard', icon: 'health' },
  { key: 'anomalies', title: 'Spending Anomalies', icon: 'alert-circle' },
  { key: 'net-worth', title: 'Net Worth Trend', icon: 'wallet' },
  { key: 'tax', title: 'Tax Prep Summary', icon: 'file-text' },
  { key: 'forecast', title: 'Spending Forecast', icon: 'chart-line-data-01' },
] as const;

/**
 * The report's twelve analyses as collapsible cards. The screen owns which
 * are open, so that they stay open across rebuilds and periods.
 */
@Component({
  selector: 'app-report-analyses',
  imports: [HugeiconsIconComponent, IconPipe],
  templateUrl: './report-analyses-panel.html',
  styleUrls: [
    '../../../transactions/transaction-screens.css',
    '../../../shared/finance-screen.css',
    '../../../shared/finance-cards/finance-cards.css',
    './report-analyses-panel.css',
  ],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class ReportAnalysesPanel {
  readonly analyses = input.required<ReportAnalyses>();
  /** This month's budget rows; null when no budget is set or it could not be read. */
  readonly budget = input<BudgetRow[] | null>(null);
  readonly open = input<ReadonlySet<string>>(new Set());
  readonly toggle = output<string>();

  protected readonly sections = ANALYSIS_SECTIONS;
  protected readonly money = moneyText;
  protected readonly percent = percentText;
  protected readonly moreLine = moreLine;

  /** "+$1.00" from 0 on, "-$1.00" below. */
  protected signedMoney(value: number): string {
    return `${value >= 0 ? '+' : '-'}${moneyText(Math.abs(value))}`;
  }

  /** "+12.5%" from 0 on, "-3.0%" below. */
  protected signedPercent(value: number): string {
    return `${value >= 0 ? '+' : ''}${value.toFixed(1)}%`;
  }
}
