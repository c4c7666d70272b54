/**
 * A run's or an event's time as the screens show it: en-US month/day/year
 * with two-digit month and day, a comma, the two-digit hour and minutes and
 * AM or PM ("05/03/2024, 09:05 AM"), in local time.
 */
const RUN_TIME = new Intl.DateTimeFormat('en-US', {
  month: '2-digit',
  day: '2-digit',
  year: 'numeric',
  hour: '2-digit',
  minute: '2-digit',
});

/** Numbers below this count seconds since 1970; from it on, milliseconds. */
const MILLISECONDS_FROM = 1e12;

/**
 * The moment of an RFC 3339 text or of a number of seconds (below 10^12) or
 * milliseconds since 1970; null when the value is empty or unreadable.
 */
export function runMoment(value: unknown): Date | null {
  let ms: number;
  if (typeof value === 'number' && Number.isFinite(value)) ms = value < MILLISECONDS_FROM ? value * 1000 : value;
  else if (typeof value === 'string' && value.trim() !== '') ms = Date.parse(value);
  else return null;
  return Number.isNaN(ms) ? null : new Date(ms);
}

/** The shown time of a value, or `missing` when it is empty or unreadable. */
export function runTimeText(value: unknown, missing = '—'): string {
  const moment = runMoment(value);
  return moment ? RUN_TIME.format(moment) : missing;
}
