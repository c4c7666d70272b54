import { describeCron } from './describe-cron';

describe('describeCron', () => {
  const cases: [input: string, expected: string][] = [
    // The examples the screens rely on.
    ['*/15 * * * *', 'Every 15 minutes'],
    ['0 * * * *', 'Every hour'],
    ['5 * * * *', 'Every hour at :05'],
    ['0 */6 * * *', 'Every 6 hours'],
    ['30 9 * * *', 'Daily at 9:30 AM'],
    ['0 0 * * *', 'Daily at 12 AM'],
    ['0 9 * * 1-5', 'Weekdays at 9 AM'],
    ['0 17 * * 7', 'Sundays at 5 PM'],
    ['0 9 1 * *', '0 9 1 * *'],
    ['0 9 * *', '0 9 * *'],
    // The rules around them.
    ['', ''],
    ['* * * * *', 'Every minute'],
    ['0 9 * * * *', '0 9 * * * *'],
    ['45 * * * *', 'Every hour at :45'],
    ['*/5 9 * * *', '*/5 9 * * *'],
    ['15 */2 * * *', 'Every 2 hours'],
    ['0 12 * * *', 'Daily at 12 PM'],
    ['7 13 * * *', 'Daily at 1:07 PM'],
    ['59 23 * * *', 'Daily at 11:59 PM'],
    ['0 11 * * *', 'Daily at 11 AM'],
    ['0 09 * * *', 'Daily at 9 AM'],
    ['0 8 * * 0', 'Sundays at 8 AM'],
    ['0 8 * * 1', 'Mondays at 8 AM'],
    ['30 18 * * 6', 'Saturdays at 6:30 PM'],
    ['0 8 * * 8', '0 8 * * 8'],
    ['0 8 * * 1,3', '0 8 * * 1,3'],
    ['0 8 * 1 *', '0 8 * 1 *'],
    ['0 9-17 * * *', '0 9-17 * * *'],
    ['* 9 * * *', '* 9 * * *'],
    ['0,30 * * * *', '0,30 * * * *'],
    ['0 * * * 1-5', '0 * * * 1-5'],
    ['  30   9 * * *  ', 'Daily at 9:30 AM'],
    ['every day', 'every day'],
  ];
  for (const [input, expected] of cases) {
    it(`"${input}" gives "${expected}"`, () => expect(describeCron(input)).toBe(expected));
  }
});
