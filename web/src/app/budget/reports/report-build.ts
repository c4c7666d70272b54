/**
 * One period's whole report from the screen's inputs: the headline cards,
 * the chart data, the top merchants, the summary and the analyses (each in
 * its own guard). Pure: the screen makes it on every rebuild, a step at a time.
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
import { Metrics, ReportTransaction, metricsOf, summariesOf } from './report-data';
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

/**
 * The report of `inputs` as steps to run in order, each one part of it (over
 * a long history each takes a while, so that a screen can draw between
 * them), and the report once every step has run.
 */
export function reportSteps(inputs: ReportInputs): { steps: (() => void)[]; report: () => Report } {
  const { transactions: all, analysis, period, now, resolve } = inputs;
  const summaries = summariesOf(analysis);
  let transactions: ReportTransaction[] = [];
  let metrics: { current: Metrics; previous: Metrics | null } = { current: metricsOf([], summaries), previous: null };
  const parts: Partial<Omit<Report, 'analyses'>> = {};
  const analyses: Partial<ReportAnalyses> = {};
  const steps = [
    () => {
      transactions = inPeriod(all, period, now);
      parts.transactions = transactions;
      parts.dateRange = dateRangeText(transactions);
    },
    () => {
      metrics = periodMetrics(transactions, inPreviousPeriod(all, period, now), summaries);
      parts.metrics = metrics.current;
      parts.cards = statCards(metrics.current, metrics.previous, inputs.periodLabel);
    },
    () => (parts.incomeVsExpenses = incomeVsExpenses(transactions, summaries)),
    () => (parts.categories = spendingByCategory(transactions)),
    () => (parts.weekdays = spendingByWeekday(transactions, summaries)),
    () => (parts.topMerchants = topMerchants(merchantTotals(transactions, resolve))),
    () => (parts.summary = summaryRows(transactions, metrics.current)),
    () => (analyses.categories = guarded('Category Deep Dive', () => categoryDeepDive(transactions, summaries, resolve), [])),
    () => (analyses.recurring = guarded('Recurring & Subscriptions Audit', () => recurringAudit(analysis), EMPTY_RECURRING)),
    () => (analyses.cashFlow = guarded('Cash Flow Timing', () => cashFlowTiming(transactions, analysis), EMPTY_CASH_FLOW)),
    () => (analyses.merchants = guarded('Merchant Intelligence', () => merchantIntelligence(transactions, resolve), EMPTY_MERCHANTS)),
    () => (analyses.yearOverYear = guarded('Year-over-Year Comparison', () => yearOverYear(summaries, now), [])),
    () => (analyses.income = guarded('Income Analysis', () => incomeAnalysis(analysis, summaries), EMPTY_INCOME)),
    () => {
      const fees: FlaggedRow[] = guarded('fees', () => feeRows(analysis), []);
      analyses.health = guarded(
        'Financial Health Scorecard',
        () => healthScorecard({ period: metrics.current, summaries, analysis, totalBalance: inputs.totalBalance, fees }),
        [],
      );
    },
    () =>
      (analyses.anomalies = guarded('Spending Anomalies', () => spendingAnomalies(analysis), {
        suspicious: [],
        fees: [],
        moreSuspicious: 0,
        moreFees: 0,
      })),
    () => (analyses.netWorth = guarded('Net Worth Trend', () => netWorthTrend(inputs.accounts), EMPTY_NET_WORTH)),
    () => (analyses.tax = guarded('Tax Prep Summary', () => taxPrepSummary(transactions), [])),
    () => (analyses.forecast = guarded('Spending Forecast', () => spendingForecast(summaries, now), null)),
  ];
  return { steps, report: () => ({ ...parts, analyses }) as Report };
}

/** The report of `inputs`, every step run at once. */
export function buildReport(inputs: ReportInputs): Report {
  const { steps, report } = reportSteps(inputs);
  for (const step of steps) step();
  return report();
}
