import { anyOf } from './phrase-pattern';
import { DAY_NAMES } from './schedule';

/**
 * The instruction that is stored for a scheduled or triggered task: the text
 * without its politeness opener, its schedule words and its trigger clause,
 * so that "please check my email every morning" is kept as "check my email".
 */

const LEADING_REQUEST = new RegExp(
  `^\\s*${anyOf(['please', 'can you', 'i want to', "i'd like to", 'run', 'start', 'execute', 'set up', 'create', 'make'])}\\s+`,
  'i',
);
const EVERY_N_UNITS = new RegExp(
  `\\bevery\\s+\\d+\\s*${anyOf(['minutes', 'minute', 'mins', 'min', 'hours', 'hour', 'hrs', 'hr'])}\\b`,
  'gi',
);
const EVERY_PERIOD = new RegExp(
  `\\b(?:every|each)\\s+${anyOf([
    'morning', 'afternoon', 'evening', 'night', 'weekday', 'weekend',
    ...DAY_NAMES.map((day) => day.toLowerCase()),
    'hour', 'day', 'week', 'month',
  ])}\\b`,
  'gi',
);
const AT_TIME = /\bat\s+\d{1,2}(?::\d{2})?(?:\s*(?:am|pm))?\b/gi;
const PERIOD_ADVERBS = new RegExp(`\\b${anyOf(['daily', 'weekly', 'hourly', 'monthly', 'nightly'])}\\b`, 'gi');
const WORKING_WEEK = new RegExp(anyOf(['mon-fri', 'monday to friday', 'monday through friday']), 'gi');
const LEADING_WEBHOOK_CLAUSE = new RegExp(
  `^\\s*when\\s+(?:a\\s+)?webhook\\s+${anyOf(['fires', 'fire', 'triggers', 'trigger', 'is called'])}[,.]?\\s*`,
  'i',
);
const LEADING_CONDITION = new RegExp(`^\\s*${anyOf(['whenever', 'when', 'if'])}\\s+`, 'i');

/** Blanks before dots go, then commas, dots and blanks at both ends, then runs of blanks become one. */
function tidy(text: string): string {
  return text
    .replace(/\s+\./g, '.')
    .replace(/^[\s,.]+|[\s,.]+$/g, '')
    .replace(/\s+/g, ' ')
    .trim();
}

/** The instruction without schedule and trigger words; the trimmed input when nothing else is left. */
export function cleanInstruction(text: string): string {
  const cleaned = tidy(
    text
      .replace(LEADING_REQUEST, '')
      .replace(EVERY_N_UNITS, '')
      .replace(EVERY_PERIOD, '')
      .replace(AT_TIME, '')
      .replace(PERIOD_ADVERBS, '')
      .replace(WORKING_WEEK, '')
      .replace(LEADING_WEBHOOK_CLAUSE, '')
      .replace(LEADING_CONDITION, ''),
  );
  return cleaned === '' ? text.trim() : cleaned;
}
