import { cleanInstruction } from './clean-instruction';

const cases: [name: string, input: string, expected: string][] = [
  ['the example: opener and "every morning"', 'please check my email every morning', 'check my email'],
  // 1. one leading request word with its blanks
  ['"can you"', 'Can you summarise my spending', 'summarise my spending'],
  ['"i want to"', 'I want to review my budget', 'review my budget'],
  ['"i\'d like to"', "I'd like to see my bills", 'see my bills'],
  ['"run"', 'run the sync', 'the sync'],
  ['"start"', 'start tracking groceries', 'tracking groceries'],
  ['"execute"', 'execute the backup', 'the backup'],
  ['"set up"', 'set up   a reminder for rent', 'a reminder for rent'],
  ['"create"', 'create a report of dining', 'a report of dining'],
  ['"make"', 'make a list of subscriptions', 'a list of subscriptions'],
  ['only one opener goes', 'please run the sync', 'run the sync'],
  ['an opener inside a word stays', 'running total of fees', 'running total of fees'],
  ['an opener elsewhere stays', 'tell me to please pay rent', 'tell me to please pay rent'],
  // 2. every N units
  ['"every 5 minutes"', 'refresh balances every 5 minutes', 'refresh balances'],
  ['"every 2 hrs"', 'Every 2 hrs sync my bank', 'sync my bank'],
  ['"every 10min"', 'poll every 10min for alerts', 'poll for alerts'],
  ['"every 1 hr" and "every 3 hours"', 'a every 1 hr b every 3 hours c', 'a b c'],
  // 3. every/each and a period, whole words
  ['"each afternoon"', 'each afternoon review spending', 'review spending'],
  ['"every weekday"', 'email me every weekday', 'email me'],
  ['"every weekend"', 'plan meals every weekend', 'plan meals'],
  ['"every friday"', 'pay the cleaner every Friday', 'pay the cleaner'],
  ['"each month"', 'check rent each month', 'check rent'],
  ['"every day" and "every week"', 'tally every day and total every week', 'tally and total'],
  ['"every night"', 'back up every night', 'back up'],
  ['a longer word after "every" stays', 'every dayparting report', 'every dayparting report'],
  // 4. "at" times, whole words
  ['"at 8:30am"', 'send the digest at 8:30am', 'send the digest'],
  ['"at 7 pm"', 'remind me at 7 pm to pay', 'remind me to pay'],
  ['"at 17:00"', 'at 17:00 close the day', 'close the day'],
  ['"at" inside a word stays', 'format 5 reports', 'format 5 reports'],
  ['a time followed by a longer word keeps that word', 'at 8 amazing deals', 'amazing deals'],
  // 5. daily, weekly, hourly, monthly, nightly
  ['the adverbs', 'daily weekly hourly monthly nightly totals', 'totals'],
  ['an adverb inside a word stays', 'dailyness check', 'dailyness check'],
  // 6. working-week phrases
  ['"mon-fri"', 'check cash mon-fri', 'check cash'],
  ['"monday to friday"', 'check cash Monday to Friday', 'check cash'],
  ['"monday through friday"', 'check cash monday through friday', 'check cash'],
  // 7. a leading webhook clause
  ['"when webhook fires,"', 'when webhook fires, log the payload', 'log the payload'],
  ['"when a webhook is called."', 'When a webhook is called. Save it', 'Save it'],
  ['"when webhook triggers"', 'when webhook triggers store the body', 'store the body'],
  ['"when a webhook fire"', 'when a webhook fire notify me', 'notify me'],
  ['"when webhook trigger"', 'when webhook trigger notify me', 'notify me'],
  // 8. a leading whenever/when/if
  ['"whenever"', 'whenever my balance drops, warn me', 'my balance drops, warn me'],
  ['"when"', 'when rent is due remind me', 'rent is due remind me'],
  ['"if"', 'if I overspend tell me', 'I overspend tell me'],
  ['a condition after the schedule words goes too', 'every morning if it rains tell me', 'it rains tell me'],
  // 9. tidying
  ['blanks before a dot go', 'pay rent every month . thanks', 'pay rent. thanks'],
  ['commas and dots at both ends go', ', check rent every day.', 'check rent'],
  ['runs of blanks collapse', 'check   my\n\tbills', 'check my bills'],
  // 10. nothing left
  ['nothing left gives the trimmed input', '  every morning  ', 'every morning'],
  ['only an opener', 'please ', 'please'],
];

describe('cleanInstruction', () => {
  for (const [name, input, expected] of cases) {
    it(name, () => {
      expect(cleanInstruction(input)).toBe(expected);
    });
  }
});
