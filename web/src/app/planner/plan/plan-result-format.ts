/** The pure readings of the plan result view: score bands, compact money and the action items' colours. */

export type ScoreBand = 'good' | 'fair' | 'poor';

/** Good from 70, middling from 40 to 69, poor below 40. */
export function scoreBand(score: number): ScoreBand {
  if (score >= 70) return 'good';
  if (score >= 40) return 'fair';
  return 'poor';
}

const WHOLE = new Intl.NumberFormat('en-US', { maximumFractionDigits: 0 });
const ONE_DECIMAL = new Intl.NumberFormat('en-US', { minimumFractionDigits: 1, maximumFractionDigits: 1 });

function finite(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

/** "$1.3M" from a million, "$46K" from a thousand, "$950" below. */
export function compactMoney(value: unknown): string {
  const magnitude = Math.abs(finite(value));
  if (magnitude >= 1_000_000) return `$${ONE_DECIMAL.format(magnitude / 1_000_000)}M`;
  if (magnitude >= 1_000) return `$${WHOLE.format(magnitude / 1_000)}K`;
  return `$${WHOLE.format(magnitude)}`;
}

/** "$1,234": the magnitude in whole dollars; a missing number counts 0. */
export function planMoney(value: unknown): string {
  return `$${WHOLE.format(Math.abs(finite(value)))}`;
}

/** A whole number with thousands separators: "1,250". */
export function wholeNumber(value: unknown): string {
  return WHOLE.format(finite(value));
}

export interface PriorityColours {
  colour: string;
  chipBackground: string;
}

/** Red for priorities 1 and 2, amber for 3 and 4, grey from 5. */
export function priorityColours(priority: number): PriorityColours {
  if (priority <= 2) return { colour: '#dc2626', chipBackground: '#fef2f2' };
  if (priority <= 4) return { colour: '#d97706', chipBackground: '#fffbeb' };
  return { colour: '#6b7280', chipBackground: '#f3f4f6' };
}

export interface SavingsRateLook {
  caption: 'Healthy' | 'Fair' | 'Low' | 'Underwater';
  icon: 'trending-up' | 'trending-down';
  colour: string;
  background: string;
}

/** The savings-rate figure: its caption by the rate, a rising trend from 0, green from 10. */
export function savingsRateLook(rate: number): SavingsRateLook {
  const caption = rate >= 20 ? 'Healthy' : rate >= 10 ? 'Fair' : rate >= 0 ? 'Low' : 'Underwater';
  const good = rate >= 10;
  return {
    caption,
    icon: rate >= 0 ? 'trending-up' : 'trending-down',
    colour: good ? '#059669' : '#dc2626',
    background: good ? '#ecfdf5' : '#fef2f2',
  };
}

/** A section's explanatory text: the plan's `details`, or `detail` where a model wrote that. */
export function detailText(section: unknown): string {
  if (typeof section !== 'object' || section === null) return '';
  const fields = section as Record<string, unknown>;
  const value = fields['details'] ?? fields['detail'];
  return typeof value === 'string' ? value : '';
}
