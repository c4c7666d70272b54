import { TaskHistoryRow } from '../core/native/commands';
import { recentPageTitle, recentPagesFrom } from './recent-pages';

describe('recentPageTitle', () => {
  const fortyOne = 'a'.repeat(41);
  const cases: { name: string; instruction: string; title: string }[] = [
    { name: 'a short line', instruction: 'Show my spending', title: 'Show my spending' },
    { name: 'surrounding blanks', instruction: '   Show my spending \n', title: 'Show my spending' },
    { name: 'the first non-empty line', instruction: '\n  \n  First line  \nsecond line', title: 'First line' },
    { name: 'Windows line ends', instruction: 'One\r\nTwo', title: 'One' },
    { name: 'exactly 40 characters', instruction: 'b'.repeat(40), title: 'b'.repeat(40) },
    { name: '41 characters', instruction: fortyOne, title: 'a'.repeat(40) + '…' },
    { name: 'a long first line of several', instruction: `${'c'.repeat(50)}\nshort`, title: 'c'.repeat(40) + '…' },
    { name: 'emoji count as one character', instruction: '💸'.repeat(41), title: '💸'.repeat(40) + '…' },
  ];
  for (const c of cases) {
    it(c.name, () => expect(recentPageTitle(c.instruction)).toBe(c.title));
  }
});

describe('recentPagesFrom', () => {
  const rows = (...instructions: string[]): TaskHistoryRow[] =>
    instructions.map((instruction, i) => ({ id: `t${i}`, instruction }));

  const cases: { name: string; tasks: TaskHistoryRow[]; instructions: string[] }[] = [
    { name: 'an empty history', tasks: [], instructions: [] },
    { name: 'keeps the order', tasks: rows('one', 'two', 'three'), instructions: ['one', 'two', 'three'] },
    {
      name: 'one page for a case or blank difference, the first one kept',
      tasks: rows('Pay rent', '  pay RENT  ', 'PAY RENT\n'),
      instructions: ['Pay rent'],
    },
    {
      name: 'skips scheduled runs',
      tasks: rows('  This is a recurring scheduled task: check bills', 'Check bills', 'THIS IS A RECURRING SCHEDULED TASK'),
      instructions: ['Check bills'],
    },
    {
      name: 'the prefix only counts at the start',
      tasks: rows('Note: this is a recurring scheduled task'),
      instructions: ['Note: this is a recurring scheduled task'],
    },
    {
      name: 'at most eight, the ninth distinct one left out',
      tasks: rows('1', '2', '3', '4', '5', '6', '7', '8', '9'),
      instructions: ['1', '2', '3', '4', '5', '6', '7', '8'],
    },
    {
      name: 'repeats do not use up the eight',
      tasks: rows('1', '1', '2', '3', '4', '5', '6', '7', '2', '8', '9'),
      instructions: ['1', '2', '3', '4', '5', '6', '7', '8'],
    },
    {
      name: 'rows without an instruction text, or a blank one',
      tasks: [{ id: 'a' }, { id: 'b', instruction: 42 as unknown as string }, { id: 'c', instruction: '  \n ' }, { id: 'd', instruction: 'ok' }],
      instructions: ['ok'],
    },
  ];
  for (const c of cases) {
    it(c.name, () => expect(recentPagesFrom(c.tasks).map((p) => p.instruction)).toEqual(c.instructions));
  }

  it('keeps the full instruction and gives the short title and the id', () => {
    const instruction = `  ${'x'.repeat(45)}\nmore detail  `;
    expect(recentPagesFrom([{ task_id: 7, instruction }])).toEqual([
      { id: '7', instruction, title: 'x'.repeat(40) + '…' },
    ]);
    expect(recentPagesFrom([{ id: 'abc', task_id: 'other', instruction: 'hi' }])[0].id).toBe('abc');
  });
});
