import { Schedule } from '../../core/native/commands';
import { deleteQuestion, durationText, editorProblem, nextRunText, runStatusText, searchSchedules, timeText } from './schedule-view';

const schedule = (name: string, instruction: string, label: string): Schedule => ({
  id: `sched_${name}`,
  name,
  instruction,
  cron: '0 9 * * *',
  schedule_label: label,
  next_run: null,
  enabled: true,
  created_at: '',
  last_runs: [],
});

describe('schedule view', () => {
  const problems = [
    { name: '  ', instruction: 'x', parsed: { cron: '0 9 * * *', label: 'l' }, expected: 'Name is required' },
    { name: 'n', instruction: ' ', parsed: { cron: '0 9 * * *', label: 'l' }, expected: 'Instruction is required' },
    { name: 'n', instruction: 'x', parsed: null, expected: 'Please specify when it should run' },
    { name: 'n', instruction: 'x', parsed: { cron: '0 9 * * *', label: 'l' }, expected: '' },
  ];
  for (const c of problems) {
    it(`checks the editor: "${c.expected || 'nothing wrong'}"`, () => {
      expect(editorProblem(c.name, c.instruction, c.parsed)).toBe(c.expected);
    });
  }

  it('reads times as en-US month/day/year with the hour and minutes', () => {
    // Local time of the test run (Los Angeles); the offset is the local one.
    expect(timeText('2025-03-05T21:00:00-08:00', 'Unavailable')).toBe('03/05/2025, 09:00 PM');
    expect(timeText('tomorrow', 'Unavailable')).toBe('Unavailable');
    expect(timeText(null, '--')).toBe('--');
  });

  it('shows "—" as the next run of a paused schedule or one without a next run', () => {
    expect(nextRunText({ enabled: false, next_run: '2025-03-05T21:00:00-08:00' })).toBe('—');
    expect(nextRunText({ enabled: true, next_run: null })).toBe('—');
    expect(nextRunText({ enabled: true, next_run: 'soon' })).toBe('Unavailable');
    expect(nextRunText({ enabled: true, next_run: '2025-03-05T08:05:00-08:00' })).toBe('03/05/2025, 08:05 AM');
  });

  const statuses: [string | null, string][] = [
    [' Running ', 'In Progress'],
    ['completed', 'Completed'],
    ['FAILED', 'Failed'],
    ['queued', 'Queued'],
    ['', 'Unknown'],
    [null, 'Unknown'],
  ];
  for (const [status, shown] of statuses) {
    it(`shows the run status ${JSON.stringify(status)} as ${shown}`, () => {
      expect(runStatusText(status)).toBe(shown);
    });
  }

  it('writes durations as seconds below a minute, else minutes and seconds', () => {
    expect([0, 999, 45_300, 59_999, 60_000, 125_000].map(durationText)).toEqual(['0s', '0s', '45s', '59s', '1m 0s', '2m 5s']);
  });

  it('asks before deleting, naming the schedule or its id', () => {
    expect(deleteQuestion({ id: 'sched_1', name: 'Morning' })).toBe('Delete scheduled task "Morning"?\n\nThis cannot be undone.');
    expect(deleteQuestion({ id: 'sched_1', name: '' })).toBe('Delete scheduled task "sched_1"?\n\nThis cannot be undone.');
  });

  it('searches names, instructions and labels in any case', () => {
    const list = [schedule('Morning', 'balances', 'Every day at 8:00 AM'), schedule('Dining', 'food today', 'Every day at 10:00 PM')];
    expect(searchSchedules(list, 'FOOD').map((s) => s.name)).toEqual(['Dining']);
    expect(searchSchedules(list, '8:00').map((s) => s.name)).toEqual(['Morning']);
    expect(searchSchedules(list, 'weekly')).toEqual([]);
  });
});
