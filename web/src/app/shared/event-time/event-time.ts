/** Numbers below this count seconds since 1970, others milliseconds. */
const MILLISECONDS_FROM = 1e12;

/**
 * The moment of a run or event time: an RFC 3339 text, or a number of
 * seconds (below 10^12) or milliseconds since 1970. Null for an empty or
 * unreadable value.
 */
export function eventDate(value: unknown): Date | null {
  let date: Date;
  if (typeof value === 'number' && Number.isFinite(value)) {
    date = new Date(value < MILLISECONDS_FROM ? value * 1000 : value);
  } else if (typeof value === 'string' && value.trim() !== '') {
    date = new Date(value);
  } else {
    return null;
  }
  return Number.isNaN(date.getTime()) ? null : date;
}

const WITH_MINUTES = new Intl.DateTimeFormat('en-US', {
  month: '2-digit',
  day: '2-digit',
  year: 'numeric',
  hour: '2-digit',
  minute: '2-digit',
  hour12: true,
});
const WITH_SECONDS = new Intl.DateTimeFormat('en-US', {
  month: '2-digit',
  day: '2-digit',
  year: 'numeric',
  hour: '2-digit',
  minute: '2-digit',
  second: '2-digit',
  hour12: true,
});

/**
 * "12/17/2026, 06:22 AM" (with `seconds`, "12/17/2026, 06:22:05 AM") in
 * local time; `absent` for an empty or unreadable value.
 */
export function eventTimeText(value: unknown, absent = '—', seconds = false): string {
  const date = eventDate(value);
  return date === null ? absent : (seconds ? WITH_SECONDS : WITH_MINUTES).format(date);
}
