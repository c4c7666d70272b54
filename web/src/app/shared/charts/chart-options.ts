import type { ApexOptions } from 'apexcharts';

/** The option groups that a screen hands the chart binding, each going to the library unchanged. */
export const CHART_OPTION_GROUPS = [
  'chart',
  'annotations',
  'colors',
  'dataLabels',
  'series',
  'stroke',
  'labels',
  'legend',
  'markers',
  'noData',
  'parsing',
  'fill',
  'tooltip',
  'plotOptions',
  'responsive',
  'xaxis',
  'yaxis',
  'forecastDataPoints',
  'grid',
  'states',
  'title',
  'subtitle',
  'theme',
] as const satisfies readonly (keyof ApexOptions)[];

export type ChartOptionGroup = (typeof CHART_OPTION_GROUPS)[number];

/** True for a value that sets nothing: none, an empty text, an empty list or an empty record. */
export function isEmptyOption(value: unknown): boolean {
  if (value === undefined || value === null || value === '') return true;
  if (Array.isArray(value)) return value.length === 0;
  return isPlainRecord(value) && Object.keys(value).length === 0;
}

/** The options object of the groups that are set; unset and empty groups are left out. */
export function chartOptionsFrom(groups: Partial<Record<ChartOptionGroup, unknown>>): ApexOptions {
  const options: Record<string, unknown> = {};
  for (const group of CHART_OPTION_GROUPS) {
    const value = groups[group];
    if (!isEmptyOption(value)) options[group] = value;
  }
  return options as ApexOptions;
}

/**
 * `options` laid over `defaults`: records merge key by key, at every depth;
 * any other value of `options` (a list, a text, a function) replaces the
 * default whole. Neither argument is changed.
 */
export function mergeOptions<T extends object>(defaults: T, options: T): T {
  const merged: Record<string, unknown> = { ...(defaults as Record<string, unknown>) };
  for (const [key, value] of Object.entries(options)) {
    const base = merged[key];
    merged[key] = isPlainRecord(base) && isPlainRecord(value) ? mergeOptions(base, value) : value;
  }
  return merged as T;
}

function isPlainRecord(value: unknown): value is Record<string, unknown> {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return false;
  const proto = Object.getPrototypeOf(value);
  return proto === Object.prototype || proto === null;
}
