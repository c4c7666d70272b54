import { accountDisplayLabel } from './account-display-label';

describe('accountDisplayLabel', () => {
  type Case = [institution: string | null | undefined, lastFour: string | null | undefined, name: string | null | undefined, label: string];
  const cases: Case[] = [
    ['Chase', '1234', 'Checking ...1234', 'Chase - 1234'],
    ['', '1234', 'Checking ...1234', 'Checking - 1234'],
    ['Chase', '', 'Checking ...1234', 'Checking ...1234'],
    ['Chase', '', '', 'Chase'],
    ['CSV import', '', 'Imported transactions', 'Imported transactions'],
    [null, '1234', null, '- 1234'],
    [undefined, undefined, undefined, ''],
    ['', '', 'Savings', 'Savings'],
    ['  Ally ', ' 5555 ', undefined, 'Ally - 5555'],
    // Each way a name repeats the last four.
    ['', '9876', 'Card \u2022\u2022\u2022\u2022 9876', 'Card - 9876'],
    ['', '9876', 'Card \u00b7\u00b79876', 'Card - 9876'],
    ['', '9876', 'Card - 9876  ', 'Card - 9876'],
    ['', '9876', 'Card 9876', 'Card - 9876'],
    ['', '9876', '9876', '- 9876'],
    // Other digits stay, and the last four are matched as written, not as a pattern.
    ['', '9876', 'Card 1234', 'Card 1234 - 9876'],
    ['', '12.4', 'Card 1234', 'Card 1234 - 12.4'],
    ['', '', 'Checking ...1234', 'Checking ...1234'],
  ];
  for (const [institution, lastFour, name, label] of cases) {
    it(`labels ${JSON.stringify([institution, lastFour, name])} ${JSON.stringify(label)}`, () => {
      expect(accountDisplayLabel(institution, lastFour, name)).toBe(label);
    });
  }
});
