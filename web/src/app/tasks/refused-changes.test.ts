// The tasks and webhooks screens change nothing that the native side refused
// to change: each pause, delete or clear shows only after its answer.
import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';

import { json, until } from '../testing/fake-host';
import { Webhooks } from '../webhooks/webhooks';
import { TasksHistory } from './history/tasks-history';
import { TasksJobs } from './jobs/tasks-jobs';

describe('refused changes', () => {
  let replies: Record<string, (args: Record<string, unknown>) => Response>;
  let sent: string[];

  beforeEach(() => {
    sent = [];
    replies = {};
    spyOn(window, 'fetch').and.callFake(async (input: RequestInfo | URL, init?: RequestInit) => {
      if (String(input) !== '/__ipc/invoke') return new Response('<!doctype html>', { status: 200 });
      const { cmd, args } = JSON.parse(String(init?.body)) as { cmd: string; args: Record<string, unknown> };
      sent.push(cmd);
      return replies[cmd] ? replies[cmd](args) : json(400, `Command ${cmd} not found`);
    });
    spyOn(console, 'warn');
    TestBed.configureTestingModule({ providers: [provideRouter([])] });
  });

  const text = (fixture: { nativeElement: HTMLElement }) => fixture.nativeElement.textContent!.replace(/\s+/g, ' ');

  it('keeps a job as it was when its pause or delete is refused, and pauses it when answered', async () => {
    replies['job_list'] = () => json(200, { scheduled: [{ id: 'j1', name: 'Inbox', instruction: 'x', cron: '0 9 * * *', enabled: true }] });
    const fixture = TestBed.createComponent(TasksJobs);
    const jobs = fixture.componentInstance;
    await jobs.load();
    fixture.detectChanges();

    await jobs.toggle(jobs.scheduledJobs()[0]);
    fixture.detectChanges();
    expect(jobs.scheduledJobs()[0].enabled).toBeTrue();
    expect(text(fixture)).toContain('Command job_toggle not found');

    jobs.askDelete(jobs.scheduledJobs()[0]);
    await jobs.confirmDelete();
    fixture.detectChanges();
    expect(jobs.scheduledJobs().map((j) => j.id)).toEqual(['j1']);
    expect(jobs.errorMessage()).toBe('Command job_delete not found');

    replies['job_toggle'] = () => json(200, { ok: true });
    await jobs.toggle(jobs.scheduledJobs()[0]);
    expect(jobs.scheduledJobs()[0].enabled).toBeFalse();
  });

  it('keeps a webhook as it was when its toggle or delete is refused', async () => {
    replies['webhook_list'] = () => json(200, { webhooks: [{ hook_id: 'h1', name: 'Docs', enabled: true }] });
    const fixture = TestBed.createComponent(Webhooks);
    const hooks = fixture.componentInstance;
    await hooks.load();
    await hooks.toggle(hooks.webhooks()[0]);
    expect(hooks.webhooks()[0].enabled).toBeTrue();
    expect(hooks.errorMessage()).toBe('Command webhook_update not found');

    hooks.confirmDeleteId.set('h1');
    await hooks.confirmDelete();
    expect(hooks.webhooks().length).toBe(1);
    expect(hooks.errorMessage()).toBe('Command webhook_delete not found');

    replies['webhook_delete'] = () => json(200, { status: 'deleted' });
    hooks.confirmDeleteId.set('h1');
    await hooks.confirmDelete();
    expect(hooks.webhooks()).toEqual([]);
  });

  it('keeps the runs when their delete or clear is refused', async () => {
    replies['get_task_history'] = () => json(200, { tasks: [{ id: 't1', state: 'COMPLETED' }, { id: 't2', state: 'FAILED' }], total: 2 });
    const fixture = TestBed.createComponent(TasksHistory);
    const runs = fixture.componentInstance;
    fixture.detectChanges();
    await until(() => runs.tasks().length === 2 && !runs.loading());
    expect(sent).toContain('get_suspended_tasks');

    runs.askDelete(runs.tasks()[0]);
    await runs.confirmDelete();
    expect(runs.tasks().map((r) => r.id)).toEqual(['t1', 't2']);
    expect(runs.errorMessage()).toBe('Command delete_task_history not found');

    runs.askDelete(null);
    await runs.confirmDelete();
    fixture.detectChanges();
    expect(runs.tasks().length).toBe(2);
    expect(text(fixture)).toContain('Command clear_task_history not found');

    replies['clear_task_history'] = () => json(200, null);
    runs.askDelete(null);
    await runs.confirmDelete();
    expect(runs.tasks()).toEqual([]);
  });
});
