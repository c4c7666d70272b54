import type { ApexOptions } from 'apexcharts';

type Tooltip = NonNullable<ApexOptions['tooltip']>;
type TooltipY = Exclude<NonNullable<Tooltip['y']>, unknown[]>;
// The library's formatters differ in their value and result types; escaping keeps each one's own.
type Formatter = (value: any, opts?: any) => any;

const HTML_ESCAPES: Readonly<Record<string, string>> = {
  '&': '&amp;',
  '<': '&lt;',
  '>': '&gt;',
  '"': '&quot;',
  "'": '&#39;',
};

/** `text` with the characters that HTML reads as markup written as entities. */
export function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (ch) => HTML_ESCAPES[ch]);
}

/** Escapes a formatter's text result (each text of a list); numbers and other values pass unchanged. */
function escapeShown(shown: unknown): unknown {
  if (typeof shown === 'string') return escapeHtml(shown);
  if (Array.isArray(shown)) return shown.map(escapeShown);
  return shown;
}

/** A formatter that escapes what `format` gives. */
function escaping<F extends Formatter>(format: F): F {
  return ((value, opts) => escapeShown(format(value, opts))) as F;
}

const identity = (value: string) => value;
/** The chart library's own series-name text in a tooltip. */
const libraryTitle = (name: string) => (name ? `${name}: ` : '');

/**
 * `options` with every text that the chart library writes into its tooltip
 * and legend as HTML passed through `escapeHtml`: category and merchant names
 * come from bank descriptions, CSV files and the model, and must show as the
 * text they are. The library draws axis labels, data labels and titles as SVG
 * text, which is never read as markup, so those stay as they are.
 *
 * Each screen formatter is kept and its result escaped; where a screen gives
 * none, the library's default text is rebuilt and escaped. The values of a
 * date-time or numeric x axis are left to the library's own formatting.
 */
export function withEscapedHtmlText(options: ApexOptions): ApexOptions {
  const legend = options.legend ?? {};
  const tooltip = options.tooltip ?? {};
  const escaped: ApexOptions = {
    ...options,
    legend: { ...legend, formatter: escaping(legend.formatter ?? identity) },
    tooltip: { ...tooltip, y: escapeTooltipY(tooltip.y, options.series?.length ?? 0) },
  };

  const screenX = tooltip.x?.formatter;
  const numericAxis = options.xaxis?.type === 'datetime' || options.xaxis?.type === 'numeric';
  if (screenX || !numericAxis) {
    escaped.tooltip!.x = { ...tooltip.x, formatter: escaping(screenX ?? tooltipTitleFormatter(options)) };
  }
  if (tooltip.z?.formatter || tooltip.z?.title) {
    escaped.tooltip!.z = {
      ...tooltip.z,
      ...(tooltip.z.title !== undefined && { title: escapeHtml(tooltip.z.title) }),
      ...(tooltip.z.formatter && { formatter: escaping(tooltip.z.formatter) }),
    };
  }
  const axisTooltip = options.xaxis?.tooltip;
  if (axisTooltip?.formatter) {
    escaped.xaxis = { ...options.xaxis, tooltip: { ...axisTooltip, formatter: escaping(axisTooltip.formatter) } };
  }
  return escaped;
}

/**
 * The tooltip's value formatters with their series names escaped. A list of
 * them (one per series) is filled up to `seriesCount`: the library gives a
 * series beyond the list its default, unescaped name.
 */
function escapeTooltipY(y: Tooltip['y'], seriesCount: number): TooltipY | TooltipY[] {
  const one = (entry: TooltipY | undefined): TooltipY => ({
    ...entry,
    title: { ...entry?.title, formatter: escaping(entry?.title?.formatter ?? libraryTitle) },
    ...(entry?.formatter && { formatter: escaping(entry.formatter) }),
  });
  if (!Array.isArray(y)) return one(y);
  return Array.from({ length: Math.max(y.length, seriesCount) }, (_, i) => one(y[i]));
}

/**
 * The text of a tooltip's heading as the library makes it when no tooltip
 * formatter is set: the value axis's label formatter on a horizontal bar
 * chart (whose categories run down the value axis), the x axis's otherwise.
 */
function tooltipTitleFormatter(options: ApexOptions): (value: string | number, opts?: unknown) => string {
  const horizontal = options.chart?.type === 'bar' && options.plotOptions?.bar?.horizontal === true;
  const yaxis = Array.isArray(options.yaxis) ? options.yaxis[0] : options.yaxis;
  const label = horizontal ? yaxis?.labels?.formatter : options.xaxis?.labels?.formatter;
  const format: Formatter | undefined = label;
  return (value, opts) => {
    const shown = format ? format(value, opts) : value;
    return Array.isArray(shown) ? shown.join(' ') : String(shown ?? '');
  };
}
