import { ComponentFixture, TestBed } from '@angular/core/testing';

import { Schedule } from '../../core/native/commands';
import { DesktopService } from '../../core/native/desktop.service';
import { ToastService } from '../../shared/toast/toast.service';
import { BudgetScheduledTasks } from './scheduled-tasks';

const SCHEDULE: Schedule = {
  id: 'sched_1',
  name: 'Evening report',
  instruction: 'What did I spend today?',
  cron: '0 21 * * *',
  schedule_label: 'Every day at 9:00 PM',
  next_run: '2025-03-05T21:00:00-08:00',
  enabled: true,
  created_at: '2025-03-01T10:00:00-08:00',
  last_runs: [
    {
      id: 'run_1',
      status: 'completed',
      started_at: '2025-03-04T21:00:00-08:00',
      duration_ms: 125_000,
      result_summary: '## Spent today\n\n**$42.10** in 3 transactions<img src=x onerror="window.__ran=1"><script>window.__ran=2</script>',
    },
    { id: 'run_0', status: 'failed', started_at: 'garbled', duration_ms: 10, result_summary: null },
  ],
};

describe('app-budget-scheduled-tasks', () => {
  let fixture: ComponentFixture<BudgetScheduledTasks>;
  let root: HTMLElement;
  let invoke: jasmine.Spy;

  const squash = (el: Element | null) => (el?.textContent ?? '').replace(/\s+/g, ' ').trim();
  const button = (label: string) => [...root.querySelectorAll('button')].find((b) => squash(b) === label) as HTMLButtonElement;

  async function settle(): Promise<void> {
    fixture.detectChanges();
    for (let i = 0; i < 3; i++) await new Promise((resolve) => setTimeout(resolve));
    fixture.detectChanges();
  }

  function type(selector: string, value: string): void {
    const input = root.querySelector<HTMLInputElement>(selector)!;
    input.value = value;
    input.dispatchEvent(new Event('input'));
    fixture.detectChanges();
  }

  beforeEach(async () => {
    invoke = jasmine.createSpy('invoke').and.callFake((cmd: string, args: { name?: string; cron?: string; schedule_label?: string }) => {
      if (cmd === 'schedule_list') return Promise.resolve([SCHEDULE]);
      if (cmd === 'schedule_create') {
        return Promise.resolve({ ...SCHEDULE, id: 'sched_2', name: args.name, cron: args.cron, schedule_label: args.schedule_label, last_runs: [] });
      }
      return Promise.reject(`Command ${cmd} not found`);
    });
    TestBed.configureTestingModule({ providers: [{ provide: DesktopService, useValue: { invoke } }, ToastService] });
    fixture = TestBed.createComponent(BudgetScheduledTasks);
    root = fixture.nativeElement as HTMLElement;
    (window as unknown as { __ran?: number }).__ran = undefined;
    await settle();
  });

  it('shows a run report as sanitised Markdown with its time, duration and status', async () => {
    (root.querySelector('.schedule-row') as HTMLElement).click();
    fixture.detectChanges();
    const runs = [...root.querySelectorAll('.runs-table tbody tr')].map((tr) => [...tr.querySelectorAll('td')].map(squash));
    expect(runs).toEqual([
      ['03/04/2025, 09:00 PM', 'Completed', 'View Report'],
      ['Unavailable', 'Failed', 'Unavailable'],
    ]);
    button('View Report').click();
    await settle();
    expect(squash(root.querySelector('.run-dialog h2'))).toBe('Evening report');
    expect(squash(root.querySelector('.dialog-sub'))).toBe('03/04/2025, 09:00 PM - 2m 5s - Completed');
    const report = root.querySelector('.run-report')!;
    expect(squash(report.querySelector('h2'))).toBe('Spent today');
    expect(squash(report.querySelector('strong'))).toBe('$42.10');
    expect(report.querySelector('script')).toBeNull();
    expect(report.querySelector('img')?.getAttribute('onerror') ?? null).toBeNull();
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect((window as unknown as { __ran?: number }).__ran).toBeUndefined();
    (root.querySelector('[aria-label="Close run details"]') as HTMLButtonElement).click();
    fixture.detectChanges();
    expect(root.querySelector('.run-dialog')).toBeNull();
  });

  it('checks the editor, then creates from a typed phrase and puts the new schedule first', async () => {
    button('New Schedule').click();
    fixture.detectChanges();
    expect(squash(root.querySelector('#editor-title'))).toBe('Create New Schedule');
    type('#schedule-name', 'Dining');
    type('#schedule-instruction', 'How much on dining today?');
    type('#schedule-when', '9p');
    button('Create Schedule').click();
    fixture.detectChanges();
    expect(squash(root.querySelector('.editor-error'))).toBe('Please specify when it should run');
    expect(invoke).not.toHaveBeenCalledWith('schedule_create', jasmine.anything());

    // A template, then a typed phrase: the phrase's schedule replaces the template's.
    ([...root.querySelectorAll('.template')].find((b) => squash(b.querySelector('.template-name')) === 'Daily Dining Tracker') as HTMLButtonElement).click();
    fixture.detectChanges();
    expect(squash(root.querySelector('.parsed'))).toBe('Every day at 10:00 PM (0 22 * * *)');
    type('#schedule-when', 'every monday at 7 am');
    const parsed = squash(root.querySelector('.parsed'));
    expect(parsed).not.toContain('0 22 * * *');
    button('Create Schedule').click();
    await settle();
    const args = invoke.calls.mostRecent().args[1];
    expect(invoke.calls.mostRecent().args[0]).toBe('schedule_create');
    expect(args.name).toBe('Daily Dining Tracker');
    expect(parsed).toBe(`${args.schedule_label} (${args.cron})`);
    expect(root.querySelector('.editor')).toBeNull();
    expect([...root.querySelectorAll('.schedule-name')].map(squash)).toEqual(['Daily Dining Tracker', 'Evening report']);
    expect(squash(root.querySelector('.card-head .count'))).toBe('2 total');
  });
});
