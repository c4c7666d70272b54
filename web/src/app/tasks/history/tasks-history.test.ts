import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';

import { json, until } from '../../testing/fake-host';
import { TasksHistory } from './tasks-history';

describe('app-tasks-history', () => {
  let engineStatus: number;

  beforeEach(() => {
    engineStatus = 200;
    spyOn(window, 'fetch').and.callFake(async (input: RequestInfo | URL, init?: RequestInit) => {
      const url = String(input);
      if (url !== '/__ipc/invoke') return new Response(JSON.stringify({ error: 'engine down' }), { status: engineStatus });
      const { cmd } = JSON.parse(String(init?.body)) as { cmd: string };
      if (cmd === 'get_task_history') {
        const running = ['r1', 'r2', 'r3'].map((id) => ({ id, instruction: `Task ${id}`, state: 'RUNNING' }));
        return json(200, { tasks: [...running, { id: 'w1', state: 'WAITING_FOR_INPUT' }, { task_id: 'x1' }] });
      }
      return json(400, `Command ${cmd} not found`);
    });
    TestBed.configureTestingModule({ providers: [provideRouter([])] });
  });

  async function shown() {
    const fixture = TestBed.createComponent(TasksHistory);
    fixture.detectChanges();
    await until(() => fixture.componentInstance.tasks().length === 5 && !fixture.componentInstance.loading());
    fixture.detectChanges();
    return fixture;
  }

  it('lists the rows with their badges and actions, and stops every running row once the stop is accepted', async () => {
    const fixture = await shown();
    const root = fixture.nativeElement as HTMLElement;
    const rows = [...root.querySelectorAll('tr.run-row')];
    expect(rows.map((row) => row.querySelector('.badge')!.textContent!.trim())).toEqual([
      'RUNNING',
      'RUNNING',
      'RUNNING',
      'WAITING FOR INPUT',
      'UNKNOWN',
    ]);
    expect(rows[3].querySelector('.row-actions button')!.textContent!.trim()).toBe('Continue');
    expect(rows[4].querySelector('td')!.textContent!.trim()).toBe('x1');
    const stopAll = [...root.querySelectorAll('button')].find((b) => b.textContent!.includes('Stop All'))!;
    expect(stopAll.textContent!.replace(/\s+/g, ' ').trim()).toBe('Stop All (3)');
    expect(root.textContent).toContain('5 runs');

    stopAll.click();
    await until(() => fixture.componentInstance.runningCount() === 0);
    expect(fixture.componentInstance.tasks().map((r) => r.state)).toEqual(['CANCELLED', 'CANCELLED', 'CANCELLED', 'WAITING_FOR_INPUT', 'UNKNOWN']);
  });

  it('keeps a running row running when its stop is refused, and shows the refusal', async () => {
    engineStatus = 503;
    const fixture = await shown();
    await fixture.componentInstance.stop([fixture.componentInstance.tasks()[0]]);
    fixture.detectChanges();
    expect(fixture.componentInstance.tasks()[0].state).toBe('RUNNING');
    expect((fixture.nativeElement as HTMLElement).querySelector('app-message-box')!.textContent).toContain('engine down');
  });
});
