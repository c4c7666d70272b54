import { anyOf } from './phrase-pattern';

/** The longest title that `shortTaskTitle` gives. */
export const TASK_TITLE_MAX = 35;

// Where a request turns from gathering to concluding, a title stops.
const CONCLUSION_START = new RegExp(
  `[.,]\\s*${anyOf([
    'once', 'after', 'then', 'based on', 'give me', 'combine', 'compare', 'what should', 'tell me', 'let me know',
  ])}`,
  'i',
);
const LEADING_VERB = new RegExp(
  `^${anyOf([
    'open', 'check', 'read', 'get', 'fetch', 'scrape', 'monitor', 'watch', 'look at', 'search', 'find', 'scan',
    'visit', 'navigate to', 'go to', 'pull',
  ])}\\s+`,
  'i',
);
const SECOND_PART_VERB = new RegExp(`^${anyOf(['open', 'check', 'read', 'get', 'scrape', 'monitor'])}\\s+`, 'i');
const PART_SEPARATOR = /,|\band\b/i;

// A shortened title is cut back to its last blank only when that blank comes
// after this many characters, so that a long first word still leaves a title.
const MIN_KEPT_BEFORE_BLANK = 15;

/** What the request is about: the text before its concluding clause, without its opening verb. */
function subject(text: string): string {
  const conclusion = CONCLUSION_START.exec(text);
  const before = conclusion ? text.slice(0, conclusion.index).trim() : '';
  return (before === '' ? text.trim() : before).replace(LEADING_VERB, '');
}

/** One or two of the subject's parts joined by " + ", or the subject itself. */
function combineParts(subjectText: string): string {
  const parts = subjectText
    .split(PART_SEPARATOR)
    .map((part) => part.trim())
    .filter((part) => part.length > 2);
  if (parts.length > 2) return `${parts[0]} + ${parts[1]}`;
  if (parts.length === 2) return `${parts[0]} + ${parts[1].replace(SECOND_PART_VERB, '')}`;
  if (parts.length === 1) return parts[0];
  return subjectText;
}

function shorten(title: string): string {
  if (title.length <= TASK_TITLE_MAX) return title;
  const cut = title.slice(0, TASK_TITLE_MAX);
  const lastBlank = cut.lastIndexOf(' ');
  return lastBlank >= MIN_KEPT_BEFORE_BLANK ? cut.slice(0, lastBlank) : cut;
}

/**
 * A title of at most 35 characters for a task made from an instruction:
 * "Fetch BTC price and check the news. Then give me a signal" gives
 * "BTC price + the news".
 */
export function shortTaskTitle(text: string): string {
  const title = shorten(combineParts(subject(text)));
  return title.charAt(0).toUpperCase() + title.slice(1);
}
