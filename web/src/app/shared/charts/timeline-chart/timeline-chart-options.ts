import type { ApexAxisChartSeries, ApexOptions, XAxisAnnotations } from 'apexcharts';

import { ForecastDay } from './forecast-day';

/** The chart's height when none is given, in pixels. */
export const DEFAULT_TIMELINE_HEIGHT = 360;
/** How many pressure-point days get a marker: the first ones in timeline order. */
export const MAX_PRESSURE_MARKERS = 5;

const PRESSURE_COLOR = '#ef4444';
/** The grid's line colour on the light page; the dark page draws it in its own border colour. */
export const LIGHT_GRID_COLOR = '#e5e7eb';

/** The option groups of the forecast chart, as the chart binding takes them. */
export type TimelineChartOptions = Required<
  Pick<
    ApexOptions,
    | 'chart'
    | 'series'
    | 'colors'
    | 'stroke'
    | 'fill'
    | 'markers'
    | 'dataLabels'
    | 'xaxis'
    | 'yaxis'
    | 'grid'
    | 'tooltip'
    | 'annotations'
  >
>;

/**
 * The start of calendar day `date` ("YYYY-MM-DD") in local time, in
 * milliseconds, so that a day dated the 5th is the 5th in every time zone.
 * NaN for a text that is not such a date.
 */
export function localDayStart(date: string): number {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  if (!match) return NaN;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const start = new Date(year, month - 1, day);
  // Date rolls an impossible day (the 31st of April) into the next month: that is no date.
  return start.getMonth() === month - 1 && start.getDate() === day ? start.getTime() : NaN;
}

/** "$" and the whole-dollar amount with thousands separators ("-$1,235" below zero). */
export function wholeDollars(value: number): string {
  return dollars(value, 0, 0);
}

/** "$" and the amount with thousands separators and two or three decimals. */
export function preciseDollars(value: number): string {
  return dollars(value, 2, 3);
}

function dollars(value: number, minDecimals: number, maxDecimals: number): string {
  const magnitude = Math.abs(value).toLocaleString('en-US', {
    minimumFractionDigits: minDecimals,
    maximumFractionDigits: maxDecimals,
  });
  // A value that rounds to zero shows no sign.
  return Number(magnitude.replace(/,/g, '')) !== 0 && value < 0 ? `-$${magnitude}` : `$${magnitude}`;
}

/** The predicted balance and its two bounds, one point per day at the day's local start. */
export function timelineSeries(timeline: readonly ForecastDay[]): ApexAxisChartSeries {
  const points = (value: (day: ForecastDay) => number) =>
    timeline.map((day) => ({ x: localDayStart(day.date), y: value(day) }));
  return [
    { name: 'Predicted', data: points((day) => day.predicted_balance) },
    { name: 'Optimistic', data: points((day) => day.upper_bound) },
    { name: 'Pessimistic', data: points((day) => day.lower_bound) },
  ];
}

/** A red line marked "!" at each of the first pressure-point days. */
export function pressureMarkers(timeline: readonly ForecastDay[]): XAxisAnnotations[] {
  return timeline
    .filter((day) => day.is_pressure_point)
    .slice(0, MAX_PRESSURE_MARKERS)
    .map((day) => ({
      x: localDayStart(day.date),
      borderColor: PRESSURE_COLOR,
      label: {
        text: '!',
        // Upright: the library turns x-axis labels on their side unless told.
        orientation: 'horizontal',
        borderColor: PRESSURE_COLOR,
        style: { color: '#fff', background: PRESSURE_COLOR, fontSize: '10px' },
      },
    }));
}

/**
 * Everything the chart binding needs to draw `timeline`: a smooth area
 * chart of the prediction and its dashed bounds, dated in local time, with
 * `gridColor` for the dashed horizontal grid lines.
 */
export function timelineChartOptions(
  timeline: readonly ForecastDay[],
  height: number = DEFAULT_TIMELINE_HEIGHT,
  gridColor: string = LIGHT_GRID_COLOR,
): TimelineChartOptions {
  return {
    chart: { type: 'area', height, toolbar: { show: false }, zoom: { enabled: false } },
    series: timelineSeries(timeline),
    colors: ['#6366f1', '#a5b4fc', '#fca5a5'],
    stroke: { curve: 'smooth', width: [2, 1, 1], dashArray: [0, 4, 4] },
    fill: { type: 'solid', opacity: [0.08, 0.05, 0.05] },
    markers: { size: 0 },
    dataLabels: { enabled: false },
    xaxis: { type: 'datetime', labels: { datetimeUTC: false } },
    yaxis: { labels: { formatter: wholeDollars } },
    grid: { borderColor: gridColor, strokeDashArray: 3, xaxis: { lines: { show: false } } },
    tooltip: { x: { format: 'MMM dd, yyyy' }, y: { formatter: preciseDollars } },
    annotations: { xaxis: pressureMarkers(timeline) },
  };
}
