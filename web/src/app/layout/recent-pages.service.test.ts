import { TestBed } from '@angular/core/testing';
import { Subject } from 'rxjs';

import { BridgeService } from '../core/native/bridge.service';
import { TaskHistoryRow } from '../core/native/commands';
import { DesktopService } from '../core/native/desktop.service';
import { RecentPagesService } from './recent-pages.service';

describe('RecentPagesService', () => {
  let finished: Subject<unknown>;
  let answers: (() => Promise<unknown>)[];
  let calls: { cmd: string; args: unknown }[];

  beforeEach(() => {
    finished = new Subject();
    answers = [];
    calls = [];
    TestBed.configureTestingModule({
      providers: [
        { provide: BridgeService, useValue: { on: (type: string) => (type === 'task_finished' ? finished : new Subject()) } },
        {
          provide: DesktopService,
          useValue: {
            invoke: (cmd: string, args: unknown) => {
              calls.push({ cmd, args });
              const next = answers.shift();
              return next ? next() : Promise.reject('no answer');
            },
          },
        },
      ],
    });
  });

  const history = (...instructions: string[]) => () =>
    Promise.resolve({ tasks: instructions.map((instruction, i): TaskHistoryRow => ({ id: i, instruction })), total: instructions.length });

  const settle = () => new Promise((resolve) => setTimeout(resolve));

  it('starts empty and reads nothing until a task finishes', () => {
    const service = TestBed.inject(RecentPagesService);
    expect(service.pages()).toEqual([]);
    expect(calls).toEqual([]);
  });

  it('reads 50 history rows on each finished task and replaces the list', async () => {
    const service = TestBed.inject(RecentPagesService);
    answers.push(history('first', 'second'));
    finished.next({});
    await settle();
    expect(calls).toEqual([{ cmd: 'get_task_history', args: { limit: 50 } }]);
    expect(service.pages().map((p) => p.title)).toEqual(['first', 'second']);

    answers.push(history('third'));
    finished.next({});
    await settle();
    expect(calls.length).toBe(2);
    expect(service.pages().map((p) => p.title)).toEqual(['third']);
  });

  it('keeps the list when the call fails', async () => {
    const service = TestBed.inject(RecentPagesService);
    const warn = spyOn(console, 'warn');
    answers.push(history('kept'));
    finished.next({});
    await settle();
    answers.push(() => Promise.reject('Command get_task_history not found'));
    finished.next({});
    await settle();
    expect(service.pages().map((p) => p.title)).toEqual(['kept']);
    expect(warn).toHaveBeenCalled();

    // A later success still replaces it.
    answers.push(history('new'));
    finished.next({});
    await settle();
    expect(service.pages().map((p) => p.title)).toEqual(['new']);
  });

  it('keeps the list when the answer has no task list', async () => {
    const service = TestBed.inject(RecentPagesService);
    spyOn(console, 'warn');
    answers.push(history('kept'));
    finished.next({});
    await settle();
    answers.push(() => Promise.resolve({ total: 0 }));
    finished.next({});
    await settle();
    expect(service.pages().map((p) => p.title)).toEqual(['kept']);
  });

  it('lets the answer to the latest finish win over an older one that arrives later', async () => {
    const service = TestBed.inject(RecentPagesService);
    let releaseOld!: () => void;
    answers.push(() => new Promise((resolve) => (releaseOld = () => resolve({ tasks: [{ instruction: 'old' }], total: 1 }))));
    answers.push(history('latest'));
    finished.next({});
    finished.next({});
    await settle();
    releaseOld();
    await settle();
    expect(service.pages().map((p) => p.title)).toEqual(['latest']);
  });
});
