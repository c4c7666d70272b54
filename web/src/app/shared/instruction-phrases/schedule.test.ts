import { Schedule, TriggerType, detectTriggerType, parseScheduleFromText } from './schedule';

const schedules: [text: string, expected: Schedule][] = [
  // every minute, every hour, twice a day
  ['check prices every minute', { cron: '* * * * *', label: 'Every minute' }],
  ['Every Minute please', { cron: '* * * * *', label: 'Every minute' }],
  ['ping the bank every hour', { cron: '0 * * * *', label: 'Every hour' }],
  ['refresh balances hourly', { cron: '0 * * * *', label: 'Every hour' }],
  ['sync twice a day', { cron: '0 9,17 * * *', label: 'Twice daily (9 AM & 5 PM)' }],
  ['sync twice daily at 7am', { cron: '0 9,17 * * *', label: 'Twice daily (9 AM & 5 PM)' }],
  // every N minutes: 1 to 59, units minute(s)/min(s), blanks before the unit
  ['every 1 minute', { cron: '*/1 * * * *', label: 'Every 1 minute' }],
  ['every 5 minutes', { cron: '*/5 * * * *', label: 'Every 5 minutes' }],
  ['every 15 min', { cron: '*/15 * * * *', label: 'Every 15 minutes' }],
  ['every 20mins', { cron: '*/20 * * * *', label: 'Every 20 minutes' }],
  ['EVERY   10   MINUTES', { cron: '*/10 * * * *', label: 'Every 10 minutes' }],
  ['every 59 minutes', { cron: '*/59 * * * *', label: 'Every 59 minutes' }],
  ['every 60 minutes', { cron: '0 9 * * *', label: 'Daily at 9 AM' }],
  ['every 90 minutes', { cron: '0 9 * * *', label: 'Daily at 9 AM' }],
  ['every 0 minutes', { cron: '0 9 * * *', label: 'Daily at 9 AM' }],
  // every N hours: 1 to 23
  ['every 1 hour', { cron: '0 */1 * * *', label: 'Every 1 hour' }],
  ['every 2 hours', { cron: '0 */2 * * *', label: 'Every 2 hours' }],
  ['every 6hours', { cron: '0 */6 * * *', label: 'Every 6 hours' }],
  ['every 23 hours', { cron: '0 */23 * * *', label: 'Every 23 hours' }],
  ['every 24 hours', { cron: '0 9 * * *', label: 'Daily at 9 AM' }],
  ['every 90 minutes at 7pm', { cron: '0 19 * * *', label: 'Daily at 7 PM' }],
  // time of day from "at"
  ['every day at 8', { cron: '0 8 * * *', label: 'Daily at 8 AM' }],
  ['at 7am', { cron: '0 7 * * *', label: 'Daily at 7 AM' }],
  ['at 7 pm', { cron: '0 19 * * *', label: 'Daily at 7 PM' }],
  ['at 6:45pm', { cron: '45 18 * * *', label: 'Daily at 6:45 PM' }],
  ['at 09:05', { cron: '5 9 * * *', label: 'Daily at 9:05 AM' }],
  ['at 12am', { cron: '0 0 * * *', label: 'Daily at 12 AM' }],
  ['at 12pm', { cron: '0 12 * * *', label: 'Daily at 12 PM' }],
  ['at 0', { cron: '0 0 * * *', label: 'Daily at 12 AM' }],
  ['at 13pm', { cron: '0 13 * * *', label: 'Daily at 1 PM' }],
  ['at 17', { cron: '0 17 * * *', label: 'Daily at 5 PM' }],
  ['at 23:30', { cron: '30 23 * * *', label: 'Daily at 11:30 PM' }],
  ['at 25', { cron: '0 25 * * *', label: 'Daily at 25 PM' }],
  ['at 8 in the evening', { cron: '0 8 * * *', label: 'Daily at 8 AM' }],
  ['remind me at 9 and at 5pm', { cron: '0 9 * * *', label: 'Daily at 9 AM' }],
  // time of day from day-part words, in the list's order
  ['every morning', { cron: '0 9 * * *', label: 'Daily at 9 AM' }],
  ['each afternoon', { cron: '0 14 * * *', label: 'Daily at 2 PM' }],
  ['in the evening', { cron: '0 18 * * *', label: 'Daily at 6 PM' }],
  ['send this tonight', { cron: '0 22 * * *', label: 'Daily at 10 PM' }],
  ['at noon', { cron: '0 12 * * *', label: 'Daily at 12 PM' }],
  ['around midday', { cron: '0 12 * * *', label: 'Daily at 12 PM' }],
  ['night and morning', { cron: '0 9 * * *', label: 'Daily at 9 AM' }],
  ['check my budget', { cron: '0 9 * * *', label: 'Daily at 9 AM' }],
  // days of the week
  ['every weekday at 8:30am', { cron: '30 8 * * 1-5', label: 'Weekdays at 8:30 AM' }],
  ['every week day', { cron: '0 9 * * 1-5', label: 'Weekdays at 9 AM' }],
  ['mon-fri at 6pm', { cron: '0 18 * * 1-5', label: 'Weekdays at 6 PM' }],
  ['Monday to Friday evening', { cron: '0 18 * * 1-5', label: 'Weekdays at 6 PM' }],
  ['monday through friday at 7', { cron: '0 7 * * 1-5', label: 'Weekdays at 7 AM' }],
  ['every weekend at 10am', { cron: '0 10 * * 0,6', label: 'Weekends at 10 AM' }],
  ['every friday evening', { cron: '0 18 * * 5', label: 'Every Friday at 6 PM' }],
  ['every sunday', { cron: '0 9 * * 0', label: 'Every Sunday at 9 AM' }],
  ['on Monday at 4:15 pm', { cron: '15 16 * * 1', label: 'Every Monday at 4:15 PM' }],
  ['every tuesday', { cron: '0 9 * * 2', label: 'Every Tuesday at 9 AM' }],
  ['every wednesday', { cron: '0 9 * * 3', label: 'Every Wednesday at 9 AM' }],
  ['every thursday', { cron: '0 9 * * 4', label: 'Every Thursday at 9 AM' }],
  ['every saturday night', { cron: '0 22 * * 6', label: 'Every Saturday at 10 PM' }],
  ['saturday or monday', { cron: '0 9 * * 1', label: 'Every Monday at 9 AM' }],
];

describe('parseScheduleFromText', () => {
  for (const [text, expected] of schedules) {
    it(`reads "${text}" as ${expected.cron}`, () => {
      expect(parseScheduleFromText(text)).toEqual(expected);
    });
  }
});

const triggers: [text: string, expected: TriggerType][] = [
  ['when the webhook fires, log it', { type: 'webhook', label: 'Webhook' }],
  ['run this WebHook every day', { type: 'webhook', label: 'Webhook' }],
  ['summarise when called', { type: 'webhook', label: 'Webhook' }],
  ['when triggered, send the report', { type: 'webhook', label: 'Webhook' }],
  ['every weekday at 8:30am check my email', { type: 'cron', cron: '30 8 * * 1-5', label: 'Weekdays at 8:30 AM' }],
  ['send this tonight', { type: 'cron', cron: '0 22 * * *', label: 'Daily at 10 PM' }],
  ['everything you can find', { type: 'cron', cron: '0 9 * * *', label: 'Daily at 9 AM' }],
  ['a daily digest', { type: 'cron', cron: '0 9 * * *', label: 'Daily at 9 AM' }],
  ['weekly report', { type: 'cron', cron: '0 9 * * *', label: 'Daily at 9 AM' }],
  ['hourly sync', { type: 'cron', cron: '0 * * * *', label: 'Every hour' }],
  ['good morning', { type: 'cron', cron: '0 9 * * *', label: 'Daily at 9 AM' }],
  ['one afternoon', { type: 'cron', cron: '0 14 * * *', label: 'Daily at 2 PM' }],
  ['this evening', { type: 'cron', cron: '0 18 * * *', label: 'Daily at 6 PM' }],
  ['on weekends', { type: 'cron', cron: '0 9 * * 0,6', label: 'Weekends at 9 AM' }],
  ['on a weekday', { type: 'cron', cron: '0 9 * * 1-5', label: 'Weekdays at 9 AM' }],
  ['on Thursday', { type: 'cron', cron: '0 9 * * 4', label: 'Every Thursday at 9 AM' }],
  ['remind me at 7', { type: 'cron', cron: '0 7 * * *', label: 'Daily at 7 AM' }],
  ['look at 3 accounts', { type: 'cron', cron: '0 3 * * *', label: 'Daily at 3 AM' }],
  ['check my budget', { type: 'manual', label: 'Manual' }],
  ['look at my accounts', { type: 'manual', label: 'Manual' }],
  ['', { type: 'manual', label: 'Manual' }],
];

describe('detectTriggerType', () => {
  for (const [text, expected] of triggers) {
    it(`reads "${text}" as ${expected.type}`, () => {
      expect(detectTriggerType(text)).toEqual(expected);
    });
  }
});
