import { createJobArgs, isStateNotManaged, jobTitle, jobsFrom, runBody, runTime, runsFrom } from './job-shapes';

describe('job shapes', () => {
  it('sends a sentence with its schedule and a short title, except for every minute', () => {
    const daily = createJobArgs('  Check my email every morning at 9am  ')!;
    expect(daily.instruction).toBe('Check my email every morning at 9am');
    expect(daily.cron).toBe('0 9 * * *');
    expect(daily.name).toBeTruthy();
    expect(createJobArgs('Water the plants')!.cron).toBe('0 9 * * *');
    expect(createJobArgs('Ping the server every minute')).toEqual({ instruction: 'Ping the server every minute' });
    expect(createJobArgs('   ')).toBeNull();
  });

  it('lists jobs by name, or by their instruction cut to 45 characters', () => {
    const jobs = jobsFrom({
      scheduled: [
        { id: 'a', name: 'Inbox', instruction: 'x', cron: '0 9 * * *', enabled: false },
        { id: 'b', instruction: 'y'.repeat(50) },
        { id: 'c', instruction: 'short' },
      ],
    });
    expect(jobs.map(jobTitle)).toEqual(['Inbox', 'y'.repeat(45) + '...', 'short']);
    expect(jobs.map((j) => [j.enabled, j.type])).toEqual([[false, 'scheduled'], [true, 'scheduled'], [true, 'scheduled']]);
    expect(jobsFrom({})).toEqual([]);
    expect(jobsFrom(null)).toEqual([]);
  });

  it('retries only the refusals of a native state not yet in place', () => {
    const cases: [string, boolean][] = [
      ['state not managed for field `x`', true],
      ['call .manage() first', true],
      ['Command job_list not found', false],
    ];
    for (const [error, retried] of cases) expect(isStateNotManaged(error)).withContext(error).toBe(retried);
  });

  // Some ICU versions put a narrow no-break space before AM and PM.
  const plain = (t: { time: string; date: string }) => ({ time: t.time.replace(/\u202f/g, ' '), date: t.date });

  it('shows a run by its latest time and its status', () => {
    // The tests run with TZ=America/Los_Angeles.
    const [pending, done, failed, broken] = runsFrom([
      { id: '1', status: 'pending', created_at: '2026-03-04T17:05:00Z' },
      { id: '2', status: 'completed', created_at: 'x', completed_at: '2026-07-01T20:30:00Z', result: '**ok**' },
      { id: '3', status: 'failed', error: 'boom', started_at: '2026-03-04T17:05:00Z' },
      { id: '4', status: 'active', created_at: 'not a time' },
    ]);
    expect(plain(runTime(pending))).toEqual({ time: '9:05 AM PST', date: '3/4/2026' });
    expect(runBody(pending)).toEqual({ kind: 'note', text: 'Waiting to start...' });
    expect(plain(runTime(done))).toEqual({ time: '1:30 PM PDT', date: '7/1/2026' });
    expect(runBody(done)).toEqual({ kind: 'markdown', text: '**ok**' });
    expect(runBody(failed)).toEqual({ kind: 'error', text: 'boom' });
    expect(plain(runTime(broken))).toEqual({ time: '--', date: '' });
    expect(runBody(broken)).toEqual({ kind: 'note', text: 'Task is running...' });
    expect(runsFrom(undefined)).toEqual([]);
  });
});
