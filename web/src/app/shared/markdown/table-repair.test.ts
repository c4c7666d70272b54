import { isTableLine, repairTables } from './table-repair';

interface RepairCase {
  name: string;
  input: string;
  expected: string;
}

const cases: RepairCase[] = [
  {
    name: 'a word and a colon before a two-cell row: two lines, an empty line before the row',
    input: 'Totals: | Food | $12.00 |',
    expected: 'Totals:\n\n| Food | $12.00 |',
  },
  {
    name: 'text after the last "|" goes to a line of its own, apart from the table',
    input: '| a | b | and that is all',
    expected: '| a | b |\n\nand that is all',
  },
  {
    name: 'text on both sides of a row',
    input: 'See | a | b | here',
    expected: 'See\n\n| a | b |\n\nhere',
  },
  {
    name: 'a line with fewer than three "|" stays as it is',
    input: 'x | y | z',
    expected: 'x | y | z',
  },
  {
    name: 'an indented row keeps its indent',
    input: '  | a | b |',
    expected: '  | a | b |',
  },
  {
    name: 'header row and separator joined by "||" become two lines',
    input: '| Name | Amount ||---|---|',
    expected: '| Name | Amount |\n|---|---|',
  },
  {
    name: 'header row joined by "||" to a separator with colons and blanks',
    input: '| Name | Amount || :--- | ---: |',
    expected: '| Name | Amount |\n| :--- | ---: |',
  },
  {
    name: 'a separator row followed on its line by a row',
    input: '| a | b |\n|---|---|| 1 | 2 |',
    expected: '| a | b |\n|---|---|\n| 1 | 2 |',
  },
  {
    name: 'a separator row followed after blanks by a row',
    input: '| a | b |\n| --- | :---: | | 1 | 2 |',
    expected: '| a | b |\n| --- | :---: |\n | 1 | 2 |',
  },
  {
    name: 'two rows on one line, the second right after the first one\'s closing "|"',
    input: '| a | b |\n|---|---|\n| 1 | 2 || 3 | 4 |',
    expected: '| a | b |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |',
  },
  {
    name: 'two rows glued without blanks',
    input: '|a|b|\n|--|--|\n|1|2||3|4|',
    expected: '|a|b|\n|--|--|\n|1|2|\n| 3|4|',
  },
  {
    name: 'a row with an empty middle cell followed by text is split at that cell',
    input: '| a | | b |',
    expected: '| a |\n| b |',
  },
  {
    name: 'an empty last cell is left alone',
    input: '| a | |\n|---|---|',
    expected: '| a | |\n|---|---|',
  },
  {
    name: 'a blank line between two rows disappears',
    input: '| a | b |\n|---|---|\n\n| 1 | 2 |',
    expected: '| a | b |\n|---|---|\n| 1 | 2 |',
  },
  {
    name: 'several blank lines (with blanks on them) between rows disappear',
    input: '| a | b |\n|---|---|\n| 1 | 2 |\n\n  \n\t\n| 3 | 4 |',
    expected: '| a | b |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |',
  },
  {
    name: 'text right before a table gets an empty line',
    input: 'Here it is\n| a | b |\n|---|---|',
    expected: 'Here it is\n\n| a | b |\n|---|---|',
  },
  {
    name: 'text right after a table gets an empty line',
    input: '| a | b |\n|---|---|\nThat is all.',
    expected: '| a | b |\n|---|---|\n\nThat is all.',
  },
  {
    name: 'a blank line between a table and text stays single',
    input: 'Intro\n\n| a | b |\n|---|---|\n\nOutro',
    expected: 'Intro\n\n| a | b |\n|---|---|\n\nOutro',
  },
  {
    name: 'blank lines after the last row stay',
    input: '| a | b |\n|---|---|\n\n',
    expected: '| a | b |\n|---|---|\n\n',
  },
  {
    name: 'CR LF becomes LF',
    input: 'Intro\r\n| a | b |\r\n|---|---|\r\n\r\n| 1 | 2 |\r\n',
    expected: 'Intro\n\n| a | b |\n|---|---|\n| 1 | 2 |\n',
  },
  {
    name: 'text without tables stays as it is',
    input: '# Title\n\nOne line\nnext line\n\n- item',
    expected: '# Title\n\nOne line\nnext line\n\n- item',
  },
  {
    name: 'every repair at once',
    input: 'Spending by month: | Month | Total ||---|---|| Jan | $10 || Feb | $20 |\r\n\r\n| Mar | $30 |\r\nDone.',
    expected: 'Spending by month:\n\n| Month | Total |\n|---|---|\n| Jan | $10 |\n| Feb | $20 |\n| Mar | $30 |\n\nDone.',
  },
  { name: 'empty text', input: '', expected: '' },
];

describe('repairTables', () => {
  for (const c of cases) {
    it(c.name, () => {
      expect(repairTables(c.input)).toBe(c.expected);
    });
  }
});

describe('isTableLine', () => {
  const lines: [string, boolean][] = [
    ['| a |', true],
    ['   | a |', true],
    ['\t|---|', true],
    ['a | b |', false],
    ['', false],
    ['   ', false],
  ];
  for (const [line, expected] of lines) {
    it(`${JSON.stringify(line)} is ${expected ? '' : 'not '}a table line`, () => {
      expect(isTableLine(line)).toBe(expected);
    });
  }
});
