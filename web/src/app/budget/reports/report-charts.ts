/**
 * The options of the report's three charts for the light or the dark theme.
 */

import type { ApexOptions } from 'apexcharts';

import { moneyText } from '../../core/finance/money-text';
import type { Theme } from '../../core/theme/theme.service';
import { axisMoney } from '../../accounts/networth-chart';
import { BarData } from './report-figures';
import { WEEKDAY_LABELS } from './report-periods';

/** The option groups that the screen binds to one chart. */
export type ChartSpec = Required<Pick<ApexOptions, 'chart' | 'series' | 'colors' | 'dataLabels' | 'legend' | 'tooltip'>> &
  Pick<ApexOptions, 'plotOptions' | 'stroke' | 'grid' | 'xaxis' | 'yaxis' | 'fill'>;

const FONT = 'Inter, system-ui, sans-serif';
const EXPENSE_COLOUR = '#f10065';
const INCOME_COLOUR: Readonly<Record<Theme, string>> = { light: '#10b981', dark: '#34d399' };
const TEXT_COLOUR: Readonly<Record<Theme, string>> = { light: '#6b7280', dark: '#9ca3af' };
const GRID_COLOUR: Readonly<Record<Theme, string>> = { light: '#f3f4f6', dark: 'rgba(255,255,255,0.06)' };

export const TREEMAP_COLOURS: Readonly<Record<Theme, readonly string[]>> = {
  light: ['#f10065', '#10b981', '#0ea5e9', '#f59e0b', '#7c3aed', '#06b6d4', '#ef4444', '#8b5cf6', '#f97316', '#14b8a6'],
  dark: ['#f10065', '#34d399', '#38bdf8', '#fbbf24', '#a78bfa', '#22d3ee', '#f87171', '#c084fc', '#fb923c', '#2dd4bf'],
};

/** A tooltip's money: "$" and the magnitude with two decimals. */
const tooltipMoney = (value: number) => moneyText(Math.abs(value));

/** What every bar chart of the report shares. */
function barChart(theme: Theme, height: number, categories: string[]): Omit<ChartSpec, 'series' | 'colors' | 'legend'> {
  const text = TEXT_COLOUR[theme];
  return {
    chart: { type: 'bar', height, fontFamily: FONT, toolbar: { show: false }, foreColor: text },
    dataLabels: { enabled: false },
    plotOptions: { bar: { columnWidth: '55%', borderRadius: 4 } },
    stroke: { show: true, width: 2, colors: ['transparent'] },
    grid: { borderColor: GRID_COLOUR[theme], strokeDashArray: 3 },
    xaxis: { categories, labels: { style: { colors: text } } },
    yaxis: { labels: { formatter: axisMoney, style: { colors: [text] } } },
    tooltip: { y: { formatter: tooltipMoney } },
  };
}

/** At most this many labels stand under the bars: a longer span labels every n-th bar, its tooltip naming each. */
const MAX_AXIS_LABELS = 12;
/** Beyond this many bars a series' bars are too narrow to give up the stroke that parts them. */
const CROWDED_BARS = 24;

/** `labels` with only every n-th one kept (the others empty), at most `MAX_AXIS_LABELS` kept. */
export function axisLabels(labels: readonly string[]): string[] {
  const step = Math.ceil(labels.length / MAX_AXIS_LABELS);
  return labels.map((label, i) => (i % step === 0 ? label : ''));
}

/**
 * Room under crowded bars for the labels that the screen draws there: what
 * the library keeps for its own turned labels of a month and a year.
 */
export const TURNED_LABELS_ROOM = 49;

/** A label that the screen draws under crowded bars: its text, and its bar's middle as a share of the plot's width. */
export interface AxisMark {
  text: string;
  at: number;
}

/**
 * The labels under the bars that the screen draws itself, turned as the
 * library turns crowded labels: none for bars that are not crowded. The
 * library makes and measures a label for every bar, the empty ones too,
 * which over years of months was a third of the chart's drawing.
 */
export function axisMarks(labels: readonly string[]): AxisMark[] {
  if (labels.length <= CROWDED_BARS) return [];
  return axisLabels(labels).flatMap((text, i) => (text === '' ? [] : [{ text, at: (i + 0.5) / labels.length }]));
}

/** The colour of a chart's axis texts in `theme`. */
export const axisTextColour = (theme: Theme): string => TEXT_COLOUR[theme];

export function incomeVsExpensesChart(data: BarData, theme: Theme): ChartSpec {
  const bars = barChart(theme, 300, axisLabels(data.labels));
  const crowded = data.labels.length > CROWDED_BARS;
  return {
    ...bars,
    ...(crowded && {
      plotOptions: { bar: { columnWidth: '90%', borderRadius: 1 } },
      stroke: { show: false },
      // The screen draws the labels of crowded bars (see axisMarks) in the room kept under them.
      xaxis: { ...bars.xaxis, labels: { show: false } },
      grid: { ...bars.grid, padding: { bottom: TURNED_LABELS_ROOM } },
    }),
    tooltip: { ...bars.tooltip, x: { formatter: (_: number, opts?: { dataPointIndex: number }) => data.labels[opts?.dataPointIndex ?? 0] ?? '' } },
    series: [
      { name: 'Income', data: data.income },
      { name: 'Expenses', data: data.expenses },
    ],
    colors: [INCOME_COLOUR[theme], EXPENSE_COLOUR],
    legend: { show: true, position: 'top', horizontalAlign: 'right', labels: { colors: TEXT_COLOUR[theme] } },
  };
}

export function weekdayChart(spending: readonly number[], theme: Theme): ChartSpec {
  return {
    ...barChart(theme, 320, [...WEEKDAY_LABELS]),
    series: [{ name: 'Spending', data: [...spending] }],
    colors: [EXPENSE_COLOUR],
    legend: { show: false },
  };
}

export function categoryTreemap(categories: readonly { category: string; amount: number }[], theme: Theme): ChartSpec {
  return {
    chart: { type: 'treemap', height: 320, fontFamily: FONT, toolbar: { show: false } },
    series: [{ data: categories.map((c) => ({ x: c.category, y: c.amount })) }],
    colors: [...TREEMAP_COLOURS[theme]],
    plotOptions: { treemap: { distributed: true, enableShades: true, shadeIntensity: 0.3 } },
    dataLabels: {
      enabled: true,
      // Drawn as SVG text, which shows a category name as the text it is.
      formatter: (text: string | number | number[], opts?: { dataPointIndex: number }) => [
        String(text),
        moneyText(categories[opts?.dataPointIndex ?? 0]?.amount ?? 0),
      ],
    },
    legend: { show: false },
    tooltip: { y: { formatter: tooltipMoney } },
  };
}
