import { StepRecord, splitParallelWithSynthesis, splitSequentialSteps } from './steps';

const sequences: [name: string, input: string, expected: string[]][] = [
  ['"then"', 'get prices then email me', ['get prices', 'email me']],
  ['"Then", any case', 'get prices. Then email me', ['get prices.', 'email me']],
  ['"and then" goes whole', 'fetch data and then plot it', ['fetch data', 'plot it']],
  ['"after that"', 'sync the bank after that categorise', ['sync the bank', 'categorise']],
  ['"next"', 'download statements next reconcile', ['download statements', 'reconcile']],
  ['"followed by"', 'pay rent followed by savings', ['pay rent', 'savings']],
  ['"and afterwards"', 'pay rent and afterwards log it', ['pay rent', 'log it']],
  ['the arrow', 'check rent \u2192 pay bills', ['check rent', 'pay bills']],
  ['"->" and ">>"', 'check rent -> pay bills >> log it', ['check rent', 'pay bills', 'log it']],
  ['several separators', 'a1b2 then c3d4 next e5f6', ['a1b2', 'c3d4', 'e5f6']],
  ['words inside other words do not split', 'authentic nextdoor thenar', ['authentic nextdoor thenar']],
  ['parts of 3 characters or fewer are dropped', 'save then pay', ['save']],
  ['no separator: the whole text', 'check my bills', ['check my bills']],
  ['no usable part: the whole text', 'then then', ['then then']],
  ['empty text is the one step', '', ['']],
];

describe('splitSequentialSteps', () => {
  for (const [name, input, expected] of sequences) {
    it(name, () => {
      expect(splitSequentialSteps(input)).toEqual(expected);
    });
  }
});

function data(k: number, instruction: string): StepRecord {
  return { ref: `DATA_${k}`, instruction, blocked_by: [] };
}

function synthesis(parts: string[], rest: string): StepRecord {
  return {
    ref: 'SYNTHESIS',
    instruction: `${parts.map((part, k) => `${part}: $DATA_${k}.result`).join('\n')}\n\n${rest}`,
    blocked_by: parts.map((_, k) => `DATA_${k}`),
  };
}

const splits: [name: string, input: string, expected: StepRecord[] | null][] = [
  [
    'the example: two data steps and a synthesis that depends on both',
    'fetch prices, check news. Then summarize them',
    [data(0, 'fetch prices'), data(1, 'check news'), synthesis(['fetch prices', 'check news'], 'Then summarize them')],
  ],
  ['no synthesis marker', 'fetch prices, check news. Then email them', null],
  ['a marker but no split point', 'compare them', null],
  [
    'a "." split point before "once you"',
    'read my statements and check my bills. Once you have them, tell me what to cut',
    [
      data(0, 'read my statements'),
      data(1, 'check my bills'),
      synthesis(['read my statements', 'check my bills'], 'Once you have them, tell me what to cut'),
    ],
  ],
  [
    'a ";" split point, and ", and" before a gathering verb',
    'open the bank site, and fetch my statements; based on that decide',
    [
      data(0, 'open the bank site'),
      data(1, 'fetch my statements'),
      synthesis(['open the bank site', 'fetch my statements'], 'based on that decide'),
    ],
  ],
  [
    'a "," split point before "after gathering"',
    'scan receipts, after gathering them give me a report',
    [data(0, 'scan receipts'), synthesis(['scan receipts'], 'after gathering them give me a report')],
  ],
  [
    'blanks and "and" before "then compare"',
    'check my balance and my bills and then compare the totals',
    [data(0, 'check my balance and my bills'), synthesis(['check my balance and my bills'], 'then compare the totals')],
  ],
  [
    'blanks before "give me a signal"',
    'fetch BTC price and read the news give me a signal',
    [
      data(0, 'fetch BTC price'),
      data(1, 'read the news'),
      synthesis(['fetch BTC price', 'read the news'], 'give me a signal'),
    ],
  ],
  [
    'a first match before the 10th character passes to the next pattern',
    'get a. Then analyze prices; then compare them',
    [data(0, 'get a. Then analyze prices'), synthesis(['get a. Then analyze prices'], 'then compare them')],
  ],
  ['a split only before the 10th character', 'get x. Then summarize it', null],
  ['a first match at the 10th character (index 9) is too early', 'get bills. Then summarize it', null],
  [
    'a first match after the 10th character (index 10) counts',
    'get a bill. Then summarize it',
    [data(0, 'get a bill'), synthesis(['get a bill'], 'Then summarize it')],
  ],
  ['a gathering part shorter than 5 characters', '        ab. Then summarize it', null],
  [
    'data parts of 5 characters or fewer are dropped',
    'get a, check the news. Then summarize',
    [data(0, 'check the news'), synthesis(['check the news'], 'Then summarize')],
  ],
  [
    'a gathering verb inside a word does not split',
    'find deals and getaways, then compare them',
    [data(0, 'find deals and getaways'), synthesis(['find deals and getaways'], 'then compare them')],
  ],
  [
    'parts longer than 70 characters are cut in the listing',
    `check ${'x'.repeat(80)} and look at news. Then summarize`,
    [
      data(0, `check ${'x'.repeat(80)}`),
      data(1, 'look at news'),
      {
        ref: 'SYNTHESIS',
        instruction: `check ${'x'.repeat(64)}...: $DATA_0.result\nlook at news: $DATA_1.result\n\nThen summarize`,
        blocked_by: ['DATA_0', 'DATA_1'],
      },
    ],
  ],
  [
    'a part of exactly 70 characters is listed whole',
    `check ${'y'.repeat(64)} and look at news. Then summarize`,
    [
      data(0, `check ${'y'.repeat(64)}`),
      data(1, 'look at news'),
      synthesis([`check ${'y'.repeat(64)}`, 'look at news'], 'Then summarize'),
    ],
  ],
];

describe('splitParallelWithSynthesis', () => {
  for (const [name, input, expected] of splits) {
    it(name, () => {
      expect(splitParallelWithSynthesis(input)).toEqual(expected);
    });
  }

  // Every text has the same split point ('. Based on'); only the marker differs.
  const prefix = 'fetch prices and check news. Based on it ';
  const markers: [phrase: string, isMarker: boolean][] = [
    ['once you', true],
    ['once you have them', true],
    ['after getting', true],
    ['after checking', true],
    ['based on the', true],
    ['based on what', true],
    ['then analyse', true],
    ['then forecast', true],
    ['give me signal', true],
    ['give me a verdict', true],
    ['compare them', true],
    ['combine the results', true],
    ['what should i do', true],
    ['What should we do', true],
    ['tell me what', true],
    ['let me know if', true],
    ['after a while', false],
    ['then send it', false],
    ['give me an insight', false],
    ['compare prices', false],
    ['what should they do', false],
    ['tell me when', false],
    ['let me know when', false],
  ];
  for (const [phrase, isMarker] of markers) {
    it(`${isMarker ? 'splits' : 'gives null'} with "${phrase}"`, () => {
      const steps = splitParallelWithSynthesis(prefix + phrase);
      if (!isMarker) {
        expect(steps).toBeNull();
        return;
      }
      expect(steps!.map((step) => step.ref)).toEqual(['DATA_0', 'DATA_1', 'SYNTHESIS']);
      expect(steps![2].instruction.endsWith(`\n\nBased on it ${phrase}`)).toBeTrue();
    });
  }
});
