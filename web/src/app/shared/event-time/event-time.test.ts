import { eventDate, eventTimeText } from './event-time';

// Some ICU versions put a narrow no-break space before AM and PM.
const plain = (text: string) => text.replace(/\u202f/g, ' ');

describe('event times', () => {
  // The tests run with TZ=America/Los_Angeles.
  const cases: { name: string; value: unknown; text: string; withSeconds?: string }[] = [
    { name: 'RFC 3339 text', value: '2026-03-04T17:05:09Z', text: '03/04/2026, 09:05 AM', withSeconds: '03/04/2026, 09:05:09 AM' },
    { name: 'seconds since 1970', value: 1772643909, text: '03/04/2026, 09:05 AM' },
    { name: 'milliseconds since 1970', value: 1772643909000, text: '03/04/2026, 09:05 AM' },
    { name: 'afternoon', value: '2026-07-01T20:30:00Z', text: '07/01/2026, 01:30 PM' },
    { name: 'empty text', value: '', text: '—' },
    { name: 'unreadable text', value: 'yesterday', text: '—' },
    { name: 'missing', value: undefined, text: '—' },
    { name: 'null', value: null, text: '—' },
  ];
  for (const c of cases) {
    it(c.name, () => {
      expect(plain(eventTimeText(c.value))).toBe(c.text);
      if (c.withSeconds) expect(plain(eventTimeText(c.value, '—', true))).toBe(c.withSeconds);
    });
  }

  it('gives the caller\'s text for an absent time, and no date for it', () => {
    expect(eventTimeText(undefined, 'Never')).toBe('Never');
    expect(eventDate(Number.NaN)).toBeNull();
  });
});
