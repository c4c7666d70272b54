const DAY_NAMES = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday', 'Sunday'];

/** A field's whole number, or null when it is anything else (a list, a range, a step, "*"). */
function wholeNumber(field: string): number | null {
  return /^\d+$/.test(field) ? Number(field) : null;
}

/** The N of a step field "*\/N", or null. */
function step(field: string): string | null {
  const match = /^\*\/(\d+)$/.exec(field);
  return match ? match[1] : null;
}

/** "9 AM", "9:30 AM", "12 AM", "5 PM"; null when the hour or the minute is not a plain number. */
function timeText(hourField: string, minuteField: string): string | null {
  const hour = wholeNumber(hourField);
  const minute = wholeNumber(minuteField);
  if (hour === null || minute === null) return null;
  const clockHour = hour === 0 ? 12 : hour > 12 ? hour - 12 : hour;
  const minutes = minute === 0 ? '' : ':' + String(minute).padStart(2, '0');
  return `${clockHour}${minutes} ${hour < 12 ? 'AM' : 'PM'}`;
}

/**
 * A five-field cron expression in words: "Every 15 minutes", "Daily at 9:30 AM",
 * "Weekdays at 9 AM", "Sundays at 5 PM", ... Empty input gives ""; an
 * expression that none of the simple shapes describes comes back unchanged.
 */
export function describeCron(cron: string): string {
  if (cron === '') return '';
  const fields = cron.trim().split(/\s+/);
  if (fields.length !== 5) return cron;
  const [minute, hour, day, month, weekday] = fields;
  const any = (field: string) => field === '*';
  const at = (prefix: string) => {
    const time = timeText(hour, minute);
    return time === null ? cron : prefix + time;
  };

  const minuteStep = step(minute);
  if (minuteStep !== null && any(hour) && any(day) && any(month) && any(weekday)) {
    return `Every ${minuteStep} minutes`;
  }
  if (fields.every(any)) return 'Every minute';
  if (any(hour) && any(day) && any(month) && any(weekday)) {
    const atMinute = wholeNumber(minute);
    if (atMinute === null) return cron;
    return atMinute === 0 ? 'Every hour' : 'Every hour at :' + String(atMinute).padStart(2, '0');
  }
  const hourStep = step(hour);
  if (hourStep !== null && any(day) && any(month) && any(weekday)) return `Every ${hourStep} hours`;
  if (any(hour) || !any(day) || !any(month)) return cron;
  if (any(weekday)) return at('Daily at ');
  if (weekday === '1-5') return at('Weekdays at ');
  if (/^[0-7]$/.test(weekday)) return at(`${DAY_NAMES[Number(weekday)]}s at `);
  return cron;
}
