import type { ApexOptions } from 'apexcharts';

import type { Theme } from '../../core/theme/theme.service';

/** The design tokens that a chart's frame is drawn in. */
export interface ChartTokens {
  /** Axis labels, legend and the no-data text. */
  muted: string;
  /** Grid lines, the axis line and its ticks. */
  border: string;
  font: string;
}

/** The tokens' values as the root element's style sheet gives them now, for the theme applied now. */
export function readChartTokens(root: Element = document.documentElement): ChartTokens {
  const style = getComputedStyle(root);
  const token = (name: string) => style.getPropertyValue(name).trim();
  return { muted: token('--wx-text-muted'), border: token('--wx-border'), font: token('--wx-font') };
}

/**
 * The frame of every chart in `theme`: text, lines and tooltip in the page's
 * colours, so that a chart reads well on the light and on the dark page. A
 * screen's own options lie over these. Tokens that read empty (no style
 * sheet) are left to the library.
 */
export function chartThemeOptions(theme: Theme, tokens: ChartTokens): ApexOptions {
  const line = tokens.border;
  return {
    chart: {
      background: 'transparent',
      ...(tokens.muted && { foreColor: tokens.muted }),
      ...(tokens.font && { fontFamily: tokens.font }),
    },
    ...(line && {
      grid: { borderColor: line },
      xaxis: { axisBorder: { color: line }, axisTicks: { color: line } },
    }),
    tooltip: { theme },
  };
}
