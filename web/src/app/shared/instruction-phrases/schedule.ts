/**
 * Schedules read from plain-language instructions, without a language model:
 * whether a text asks for a webhook, a schedule or a one-off run, and the
 * five-field cron expression (minute hour day-of-month month day-of-week,
 * 0 = Sunday) with a readable label for a schedule phrase. All matching is
 * case-insensitive; "contains" is a plain substring test.
 */

export interface Schedule {
  cron: string;
  label: string;
}

export type TriggerType =
  | { type: 'webhook'; label: 'Webhook' }
  | { type: 'cron'; cron: string; label: string }
  | { type: 'manual'; label: 'Manual' };

/** Day names in cron order: index 0 is Sunday. */
export const DAY_NAMES = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'] as const;

const WEBHOOK_WORDS = ['webhook', 'when called', 'when triggered'];

// Found anywhere, without word boundaries: "everything" counts as "every".
const SCHEDULE_WORDS = [
  'every', 'daily', 'weekly', 'hourly', 'morning', 'evening', 'afternoon', 'night', 'weekday', 'weekend',
  ...DAY_NAMES.map((day) => day.toLowerCase()),
];
const AT_A_DIGIT = /at\s\d/;

const EVERY_N_MINUTES = /every\s+(\d+)\s*(?:minutes|minute|mins|min)/;
const EVERY_N_HOURS = /every\s+(\d+)\s*(?:hours|hour)/;
const AT_TIME = /at\s+(\d{1,2})(?::(\d{2}))?(?:\s*(am|pm))?/;

// Without an "at" time, the hour of the first of these that the text contains.
const HOUR_WORDS: readonly [string, number][] = [
  ['morning', 9],
  ['afternoon', 14],
  ['evening', 18],
  ['night', 22],
  ['noon', 12],
  ['midday', 12],
];
const DEFAULT_HOUR = 9;

const WEEKDAY_WORDS = ['weekday', 'week day', 'mon-fri', 'monday to friday', 'monday through friday'];

function containsAny(lower: string, words: readonly string[]): boolean {
  return words.some((word) => lower.includes(word));
}

function plural(count: number, unit: string): string {
  return `${count} ${unit}${count === 1 ? '' : 's'}`;
}

/** Hour and minute of the first "at" time, else from the day-part words. */
function timeOfDay(lower: string): { hour: number; minute: number } {
  const at = AT_TIME.exec(lower);
  if (at) {
    let hour = Number(at[1]);
    const minute = at[2] === undefined ? 0 : Number(at[2]);
    if (at[3] === 'pm' && hour < 12) hour += 12;
    if (at[3] === 'am' && hour === 12) hour = 0;
    return { hour, minute };
  }
  const word = HOUR_WORDS.find(([name]) => lower.includes(name));
  return { hour: word ? word[1] : DEFAULT_HOUR, minute: 0 };
}

function dayOfWeek(lower: string): string {
  if (containsAny(lower, WEEKDAY_WORDS)) return '1-5';
  if (lower.includes('weekend')) return '0,6';
  const day = DAY_NAMES.findIndex((name) => lower.includes(name.toLowerCase()));
  return day >= 0 ? String(day) : '*';
}

/** "9 AM", "8:30 AM", "12 AM" for hour 0, "6 PM" for 18. */
function timeText(hour: number, minute: number): string {
  const clockHour = hour === 0 ? 12 : hour >= 13 && hour <= 23 ? hour - 12 : hour;
  const minutes = minute === 0 ? '' : `:${String(minute).padStart(2, '0')}`;
  return `${clockHour}${minutes} ${hour < 12 ? 'AM' : 'PM'}`;
}

function dailyOrWeekly(lower: string): Schedule {
  const { hour, minute } = timeOfDay(lower);
  const days = dayOfWeek(lower);
  const time = timeText(hour, minute);
  const label =
    days === '*'
      ? `Daily at ${time}`
      : days === '1-5'
        ? `Weekdays at ${time}`
        : days === '0,6'
          ? `Weekends at ${time}`
          : `Every ${DAY_NAMES[Number(days)]} at ${time}`;
  return { cron: `${minute} ${hour} * * ${days}`, label };
}

/**
 * The schedule that a phrase asks for; always answers, daily at 9 AM when the
 * text names no time. The first rule that applies wins: every minute, every
 * hour, twice a day, every N minutes (1 to 59), every N hours (1 to 23), then a
 * daily, weekday, weekend or one-day schedule at a time of day.
 */
export function parseScheduleFromText(text: string): Schedule {
  const lower = text.toLowerCase();
  if (lower.includes('every minute')) return { cron: '* * * * *', label: 'Every minute' };
  if (lower.includes('every hour') || lower.includes('hourly')) return { cron: '0 * * * *', label: 'Every hour' };
  if (lower.includes('twice a day') || lower.includes('twice daily')) {
    return { cron: '0 9,17 * * *', label: 'Twice daily (9 AM & 5 PM)' };
  }
  const minutes = EVERY_N_MINUTES.exec(lower);
  if (minutes) {
    const n = Number(minutes[1]);
    if (n >= 1 && n <= 59) return { cron: `*/${n} * * * *`, label: `Every ${plural(n, 'minute')}` };
  }
  const hours = EVERY_N_HOURS.exec(lower);
  if (hours) {
    const n = Number(hours[1]);
    if (n >= 1 && n <= 23) return { cron: `0 */${n} * * *`, label: `Every ${plural(n, 'hour')}` };
  }
  return dailyOrWeekly(lower);
}

/**
 * Webhook when the text speaks of one ("webhook", "when called", "when
 * triggered"); a schedule when it contains a schedule word anywhere or "at"
 * before a digit; else a manual run.
 */
export function detectTriggerType(text: string): TriggerType {
  const lower = text.toLowerCase();
  if (containsAny(lower, WEBHOOK_WORDS)) return { type: 'webhook', label: 'Webhook' };
  if (containsAny(lower, SCHEDULE_WORDS) || AT_A_DIGIT.test(lower)) {
    return { type: 'cron', ...parseScheduleFromText(text) };
  }
  return { type: 'manual', label: 'Manual' };
}
