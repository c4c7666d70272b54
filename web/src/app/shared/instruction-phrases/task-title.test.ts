import { TASK_TITLE_MAX, shortTaskTitle } from './task-title';

const cases: [name: string, input: string, expected: string][] = [
  // 1. cut before a concluding clause
  ['cut at ". Then"', 'Fetch BTC price and check the news. Then give me a signal', 'BTC price + the news'],
  ['cut at ", once"', 'pull my balances, once done email me', 'My balances'],
  ['cut at ", after"', 'grocery totals, after that relax', 'Grocery totals'],
  ['cut at ". based on"', 'rent and bills. Based on those, plan', 'Rent + bills'],
  ['cut at ", give me"', 'card spending, give me advice', 'Card spending'],
  ['cut at ", combine"', 'savings,combine everything', 'Savings'],
  ['cut at ". compare"', 'fuel prices. Compare to last year', 'Fuel prices'],
  ['cut at ". what should"', 'my cash flow. What should I cut?', 'My cash flow'],
  ['cut at ", tell me"', 'dining out, tell me the total', 'Dining out'],
  ['cut at ". let me know"', 'watch the bond yield. Let me know when it moves', 'The bond yield'],
  ['the cut crosses line breaks', 'fees this month.\n\nThen   summarize', 'Fees this month'],
  ['nothing before the cut keeps the whole text', ', then sum it', 'Then sum it'],
  ['a dot before another word does not cut', 'visit bank.example and read the news', 'Bank.example + the news'],
  // 2. one leading verb
  ['"open"', 'open the budget', 'The budget'],
  ['"read"', 'read statements', 'Statements'],
  ['"get"', 'get my net worth', 'My net worth'],
  ['"scrape"', 'scrape deal sites', 'Deal sites'],
  ['"monitor"', 'monitor my credit score', 'My credit score'],
  ['"look at"', 'look at   recent charges', 'Recent charges'],
  ['"search"', 'search for refunds', 'For refunds'],
  ['"find"', 'find duplicate charges', 'Duplicate charges'],
  ['"scan"', 'scan receipts', 'Receipts'],
  ['"navigate to"', 'Navigate to the rewards page', 'The rewards page'],
  ['"go to"', 'go to settings', 'Settings'],
  ['only one verb goes', 'check read receipts', 'Read receipts'],
  ['a verb inside a word stays', 'getaway budget', 'Getaway budget'],
  // 3. parts at commas and "and"
  ['more than two parts: the first two', 'check rent, bills, fuel and food', 'Rent + bills'],
  ['two parts: the second loses one leading verb', 'check stocks and monitor crypto', 'Stocks + crypto'],
  ['two parts: the second keeps another verb', 'check stocks and fetch crypto', 'Stocks + fetch crypto'],
  ['parts of two characters or fewer are dropped', 'check rent and tv', 'Rent'],
  ['"and" inside a word does not split', 'check brand loyalty', 'Brand loyalty'],
  ['no part long enough keeps the text of step 2', 'tv', 'Tv'],
  // 4. at most 35 characters
  ['50 characters without blanks: exactly 35', 'x'.repeat(50), 'X'.concat('x'.repeat(34))],
  ['cut back to the last blank after the 15th character', 'summarise the grocery spending of the last quarter', 'Summarise the grocery spending of'],
  ['a last blank at the 16th character is used', 'abcdefghijklmno pqrstuvwxyzabcdefghijklmnopq', 'Abcdefghijklmno'],
  ['a last blank at the 15th character is not used', 'abcdefghijklmn opqrstuvwxyzabcdefghijklmnopq', 'Abcdefghijklmn opqrstuvwxyzabcdefgh'],
  ['35 characters stay whole', 'a'.repeat(17) + ' ' + 'b'.repeat(17), 'A' + 'a'.repeat(16) + ' ' + 'b'.repeat(17)],
  // 5. first character upper-cased
  ['first character upper-cased', 'rent', 'Rent'],
];

describe('shortTaskTitle', () => {
  for (const [name, input, expected] of cases) {
    it(name, () => {
      expect(shortTaskTitle(input)).toBe(expected);
    });
  }

  it('never gives more than 35 characters', () => {
    for (const [, input] of cases) expect(shortTaskTitle(input).length).toBeLessThanOrEqual(TASK_TITLE_MAX);
  });
});
