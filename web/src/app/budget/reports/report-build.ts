/**
 * One period's whole report from the screen's inputs: the headline cards,
 * the chart data, the top merchants, the summary and the analyses (each in
 * its own guard). Pure: the screen calls it on every rebuild.
 */

import { DashboardAccount, SmartAnalysis } from '../../core/finance/finance-results';
import { ResolvedIcon } from '../../shared/merchant-icon/merchant-icon.service';
import { FlaggedRow, feeRows } from './detector-rows';
import {
  CashFlowTiming,
  CategoryRow,
  EMPTY_CASH_FLOW,
  EMPTY_INCOME,
  EMPTY_MERCHANTS,
  EMPTY_NET_WORTH,
  EMPTY_RECURRING,
  HealthMetric,
  IncomeAnalysis,
  MerchantIntelligence,
  NetWorthTrend,
  RecurringAudit,
  SpendingAnomalies,
  SpendingForecast,
  TaxRow,
  YearOverYearRow,
  cashFlowTiming,
  categoryDeepDive,
  guarded,
  healthScorecard,
  incomeAnalysis,
  merchantIntelligence,
  netWorthTrend,
  recurringAudit,
  spendingAnomalies,
  spendingForecast,
  taxPrepSummary,
  yearOverYear,
} from './report-analyses';
import { Metrics, ReportTransaction, summariesOf } from './report-data';
import {
  BarData,
  StatCard,
  SummaryRow,
  TopMerchant,
  incomeVsExpenses,
  merchantTotals,
  periodMetrics,
  spendingByCategory,
  spendingByWeekday,
  statCards,
  summaryRows,
  topMerchants,
} from './report-figures';
import { PeriodKey, dateRangeText, inPeriod, inPreviousPeriod } from './report-periods';

export interface ReportInputs {
  transactions: readonly ReportTransaction[];
  accounts: readonly DashboardAccount[];
  analysis: SmartAnalysis | null;
  period: PeriodKey;
  periodLabel: string;
  totalBalance: number;
  now: Date;
  /** A merchant text's display, with the analysis's merchant profiles. */
  resolve: (text: string) => ResolvedIcon;
}

/** The analyses of one rebuild (the budget variance follows with its own request). */
export interface ReportAnalyses {
  categories: CategoryRow[];
  recurring: RecurringAudit;
  cashFlow: CashFlowTiming;
  merchants: MerchantIntelligence;
  yearOverYear: YearOverYearRow[];
  income: IncomeAnalysis;
  health: HealthMetric[];
  anomalies: SpendingAnomalies;
  netWorth: NetWorthTrend;
  tax: TaxRow[];
  forecast: SpendingForecast | null;
}

export interface Report {
  /** The period's transactions. */
  transactions: ReportTransaction[];
  metrics: Metrics;
  cards: StatCard[];
  dateRange: string;
  incomeVsExpenses: BarData;
  categories: { category: string; amount: number }[];
  weekdays: number[];
  topMerchants: TopMerchant[];
  summary: SummaryRow[];
  analyses: ReportAnalyses;
}

export function buildReport(inputs: ReportInputs): Report {
  const { transactions: all, analysis, period, now, resolve } = inputs;
  const summaries = summariesOf(analysis);
  const transactions = inPeriod(all, period, now);
  const metrics = periodMetrics(transactions, inPreviousPeriod(all, period, now), summaries);
  const fees: FlaggedRow[] = guarded('fees', () => feeRows(analysis), []);
  return {
    transactions,
    metrics: metrics.current,
    cards: statCards(metrics.current, metrics.previous, inputs.periodLabel),
    dateRange: dateRangeText(transactions),
    incomeVsExpenses: incomeVsExpenses(transactions, summaries),
    categories: spendingByCategory(transactions),
    weekdays: spendingByWeekday(transactions, summaries),
    topMerchants: topMerchants(merchantTotals(transactions, resolve)),
    summary: summaryRows(transactions, metrics.current),
    analyses: {
      categories: guarded('Category Deep Dive', () => categoryDeepDive(transactions, summaries, resolve), []),
      recurring: guarded('Recurring & Subscriptions Audit', () => recurringAudit(analysis), EMPTY_RECURRING),
      cashFlow: guarded('Cash Flow Timing', () => cashFlowTiming(transactions, analysis), EMPTY_CASH_FLOW),
      merchants: guarded('Merchant Intelligence', () => merchantIntelligence(transactions, resolve), EMPTY_MERCHANTS),
      yearOverYear: guarded('Year-over-Year Comparison', () => yearOverYear(summaries, now), []),
      income: guarded('Income Analysis', () => incomeAnalysis(analysis, summaries), EMPTY_INCOME),
      health: guarded(
        'Financial Health Scorecard',
        () => healthScorecard({ period: metrics.current, summaries, analysis, totalBalance: inputs.totalBalance, fees }),
        [],
      ),
      anomalies: guarded('Spending Anomalies', () => spendingAnomalies(analysis), { suspicious: [], fees: [], moreSuspicious: 0, moreFees: 0 }),
      netWorth: guarded('Net Worth Trend', () => netWorthTrend(inputs.accounts), EMPTY_NET_WORTH),
      tax: guarded('Tax Prep Summary', () => taxPrepSummary(transactions), []),
      forecast: guarded('Spending Forecast', () => spendingForecast(summaries, now), null),
    },
  };
}
