import { anyOf } from './phrase-pattern';

/**
 * Splitting an instruction into steps: a chain of steps run one after another,
 * or data-gathering steps run side by side and one synthesis step that reads
 * their results.
 */

/** One step of a split request; `blocked_by` names the refs that must finish first. */
export interface StepRecord {
  ref: string;
  instruction: string;
  blocked_by: string[];
}

const SEQUENCE_SEPARATOR = new RegExp(
  `\\b${anyOf(['and then', 'then', 'after that', 'next', 'followed by', 'and afterwards'])}\\b|\u2192|->|>>`,
  'i',
);
const MIN_SEQUENTIAL_STEP = 4;

/**
 * The steps of a chain such as "get prices then email me" split at then, and
 * then, after that, next, followed by, and afterwards (whole words), "→", "->"
 * and ">>"; parts of 3 characters or fewer are dropped. Never empty: without
 * a usable part, the whole text is the one step.
 */
export function splitSequentialSteps(text: string): string[] {
  const steps = text
    .split(SEQUENCE_SEPARATOR)
    .map((part) => part.trim())
    .filter((part) => part.length >= MIN_SEQUENTIAL_STEP);
  return steps.length > 0 ? steps : [text];
}

// A request that concludes from gathered data says so with one of these.
const SYNTHESIS_MARKERS: readonly RegExp[] = [
  /once\s+you(?:\s+(?:have|get|gather|collect))?/i,
  /after\s+(?:getting|gathering|fetching|reading|collecting|checking)/i,
  /based\s+on\s+(?:the|that|this|both|all|what)/i,
  /then\s+(?:analyze|analyse|generate|give|produce|create|compare|combine|summarize|synthesize|recommend|decide|forecast)/i,
  /give\s+me\s+(?:a\s+)?(?:signal|recommendation|analysis|summary|report|decision|forecast|verdict|insight)/i,
  /(?:compare|combine)\s+(?:them|both|all|the\s+results|these|the\s+data)/i,
  /what\s+should\s+(?:i|we)\s+do/i,
  /tell\s+me\s+what/i,
  /let\s+me\s+know\s+if/i,
];

const SENTENCE_TURNS = anyOf([
  'once you', 'after getting', 'after gathering', 'after fetching', 'after reading', 'after collecting', 'based on',
  'then analyze', 'then generate', 'then give', 'then produce', 'then compare', 'then combine', 'then summarize',
  'then recommend', 'give me a',
]);
const CLAUSE_TURNS = anyOf([
  'once you have', 'based on that', 'based on both', 'then analyze', 'then compare', 'then synthesize',
  'then generate', 'then give me a',
]);
const VERDICTS = anyOf(['signal', 'recommendation', 'analysis', 'summary', 'report', 'decision', 'forecast', 'verdict']);

// Where gathering ends and the synthesis begins, tried in this order. Each
// match is the punctuation, blanks or "and" before the turn; the turn itself
// begins the synthesis part.
const SPLIT_POINTS: readonly RegExp[] = [
  new RegExp(`\\.\\s+(?=${SENTENCE_TURNS})`, 'i'),
  new RegExp(`[,;]\\s*(?=${SENTENCE_TURNS})`, 'i'),
  new RegExp(`\\s+(?:and\\s+)?(?=${CLAUSE_TURNS}|give\\s+me\\s+a\\s+${VERDICTS})`, 'i'),
];
// A split point this early would leave no real gathering part.
const MIN_SPLIT_INDEX = 10;
const MIN_GATHERING = 5;

const GATHERING_VERBS = anyOf([
  'open', 'check', 'read', 'get', 'fetch', 'monitor', 'watch', 'look at', 'search', 'find', 'scan', 'visit',
  'navigate to', 'go to', 'pull',
]);
// Before a gathering verb that follows a comma (perhaps with "and") or the word "and".
const DATA_SEPARATOR = new RegExp(`(?:,\\s*(?:and\\s+)?|\\band\\s+)(?=${GATHERING_VERBS}\\b)`, 'i');
const MIN_DATA_PART = 6;
const LISTED_PART_MAX = 70;

function splitPoint(text: string): { gathering: string; synthesis: string } | null {
  for (const pattern of SPLIT_POINTS) {
    const match = pattern.exec(text);
    if (match && match.index >= MIN_SPLIT_INDEX) {
      return {
        gathering: text.slice(0, match.index).trim(),
        synthesis: text
          .slice(match.index + match[0].length)
          .replace(/^[,.;\s]+/, '')
          .trim(),
      };
    }
  }
  return null;
}

function dataParts(gathering: string): string[] {
  const parts = gathering
    .split(DATA_SEPARATOR)
    .map((part) => part.trim())
    .filter((part) => part.length >= MIN_DATA_PART);
  return parts.length > 0 ? parts : [gathering];
}

function listedPart(part: string): string {
  return part.length > LISTED_PART_MAX ? `${part.slice(0, LISTED_PART_MAX)}...` : part;
}

/**
 * A request that first gathers data and then concludes ("fetch prices, check
 * news. Then summarize them") as steps DATA_0, DATA_1, ... with no
 * dependencies and a last step SYNTHESIS blocked by all of them, whose
 * instruction lists each part with its result reference before the synthesis
 * text. Null when the text has no synthesis marker or no usable split point.
 */
export function splitParallelWithSynthesis(text: string): StepRecord[] | null {
  if (!SYNTHESIS_MARKERS.some((marker) => marker.test(text))) return null;
  const split = splitPoint(text);
  if (split === null || split.synthesis === '' || split.gathering.length < MIN_GATHERING) return null;

  const steps: StepRecord[] = dataParts(split.gathering).map((part, k) => ({
    ref: `DATA_${k}`,
    instruction: part,
    blocked_by: [],
  }));
  const listing = steps.map((step) => `${listedPart(step.instruction)}: $${step.ref}.result`).join('\n');
  steps.push({
    ref: 'SYNTHESIS',
    instruction: `${listing}\n\n${split.synthesis}`,
    blocked_by: steps.map((step) => step.ref),
  });
  return steps;
}
