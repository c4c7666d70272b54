import { fakeAsync, flushMicrotasks, tick } from '@angular/core/testing';
import { BehaviorSubject, Subject } from 'rxjs';

import { ConnectionStatus, RpcResponse } from '../core/native/bridge-messages';
import {
  CONNECTIONS_FALLBACK_MS,
  CONNECT_TIMEOUT_DETAIL,
  CONNECT_TIMEOUT_ERROR,
  CONNECT_TIMEOUT_MS,
  StartupPorts,
  StartupSequence,
} from './startup-sequence';
import { StepStatus } from './startup-steps';

/** The page as the sequence sees it, recording every call in order. */
class FakePage implements StartupPorts {
  readonly status = new BehaviorSubject<ConnectionStatus>('disconnected');
  readonly connectionStatus$ = this.status.asObservable();
  readonly rpc = new Subject<RpcResponse>();
  readonly rpcResponses$ = this.rpc.asObservable();
  readonly calls: string[] = [];
  pulled = false;
  authCheck: () => Promise<void> = async () => undefined;

  connect(): void {
    this.calls.push('connect');
    if (this.status.value === 'disconnected') this.status.next('connecting');
  }
  checkConnections(): void {
    this.calls.push('checkConnections');
  }
  readonly finishing = {
    initChat: () => void this.calls.push('initChat'),
    resendIdentityFiles: () => void this.calls.push('resendIdentityFiles'),
    reportAppReady: () => void this.calls.push('reportAppReady'),
    checkForUpdates: () => void this.calls.push('checkForUpdates'),
    bootstrapCloudBackup: async () => {
      this.calls.push('bootstrapCloudBackup');
      return this.pulled;
    },
    checkAuth: () => {
      this.calls.push('checkAuth');
      return this.authCheck();
    },
    startPeriodicPull: () => void this.calls.push('startPeriodicPull'),
    refreshAll: () => void this.calls.push('refreshAll'),
  };

  count(call: string): number {
    return this.calls.filter((c) => c === call).length;
  }
  answerConnections(connections: Record<string, unknown>): void {
    this.rpc.next({ id: 'rpc_1_1', result: { connections } });
  }
}

const statuses = (s: StartupSequence): StepStatus[] => s.steps().map((step) => step.status);

describe('StartupSequence', () => {
  let page: FakePage;
  let startup: StartupSequence;

  beforeEach(() => {
    page = new FakePage();
    startup = new StartupSequence(page);
  });

  afterEach(() => startup.destroy());

  it('starts with the backend starting and the rest pending', () => {
    expect(startup.steps().map((s) => s.label)).toEqual([
      'Starting backend',
      'Installing agent engine',
      'Connecting to agent',
      'Checking connections',
      'Checking account',
    ]);
    expect(statuses(startup)).toEqual(['active', 'pending', 'pending', 'pending', 'pending']);
    expect(startup.isReady()).toBeFalse();
    expect(startup.startupError()).toBeNull();
  });

  it('runs the whole sequence in order once connected and answered', fakeAsync(() => {
    let endAuth!: () => void;
    page.authCheck = () => new Promise<void>((resolve) => (endAuth = resolve));

    startup.start();
    expect(statuses(startup)).toEqual(['done', 'active', 'pending', 'pending', 'pending']);
    expect(page.calls).toEqual(['connect']);

    page.status.next('connected');
    expect(statuses(startup)).toEqual(['done', 'done', 'done', 'active', 'pending']);
    expect(page.calls).toEqual(['connect', 'checkConnections']);

    page.answerConnections({ gmail: true, slack: false, github: true });
    flushMicrotasks();
    expect(startup.steps()[3].detail).toBe('Gmail, Github ready');
    expect(statuses(startup)).toEqual(['done', 'done', 'done', 'done', 'active']);
    expect(page.calls).toEqual(['connect', 'checkConnections', 'initChat', 'resendIdentityFiles', 'reportAppReady', 'checkForUpdates', 'bootstrapCloudBackup', 'checkAuth']);
    expect(startup.isReady()).toBeFalse();

    endAuth();
    flushMicrotasks();
    expect(statuses(startup)).toEqual(['done', 'done', 'done', 'done', 'done']);
    expect(startup.isReady()).toBeTrue();
    expect(page.calls.slice(-1)).toEqual(['startPeriodicPull']);
    tick(CONNECT_TIMEOUT_MS);
    expect(startup.startupError()).toBeNull();
  }));

  describe('finishing runs once, whichever trigger comes first', () => {
    type Action = 'connected' | 'answer' | 'other-answer' | 'empty-answer' | 'retry' | number;
    const cases: {
      name: string;
      actions: Action[];
      ready: boolean;
      detail?: string;
      /** The steps while the error card shows, when it does at the end. */
      error?: boolean;
    }[] = [
      { name: 'the answer, then the fallback', actions: ['connected', 'answer', CONNECTIONS_FALLBACK_MS + 1], ready: true, detail: 'Gmail ready' },
      { name: 'the fallback, then a late answer', actions: ['connected', CONNECTIONS_FALLBACK_MS, 'answer'], ready: true },
      { name: 'an answer that holds no connections does not count', actions: ['connected', 'other-answer', CONNECTIONS_FALLBACK_MS - 1], ready: false },
      { name: '... and the fallback finishes after it', actions: ['connected', 'other-answer', CONNECTIONS_FALLBACK_MS], ready: true },
      { name: 'connections with none ready finish without a detail', actions: ['connected', 'empty-answer'], ready: true },
      { name: 'no connection: the error card after 15 s', actions: [CONNECT_TIMEOUT_MS], ready: false, error: true },
      { name: 'not yet at 15 s less 1 ms', actions: [CONNECT_TIMEOUT_MS - 1], ready: false },
      { name: 'a late connection after the error still finishes', actions: [CONNECT_TIMEOUT_MS, 'connected', 'answer'], ready: true, detail: 'Gmail ready' },
      { name: 'a late connection after the error, then the fallback', actions: [CONNECT_TIMEOUT_MS, 'connected', CONNECTIONS_FALLBACK_MS], ready: true },
      { name: 'a late connection, answer and fallback all fire', actions: [CONNECT_TIMEOUT_MS, 'connected', 'answer', CONNECTIONS_FALLBACK_MS, 'answer'], ready: true, detail: 'Gmail ready' },
      { name: 'a connection before the time-out: no error ever', actions: ['connected', CONNECT_TIMEOUT_MS * 2], ready: true },
      { name: 'retry, then connected', actions: [CONNECT_TIMEOUT_MS, 'retry', 'connected', 'answer'], ready: true, detail: 'Gmail ready' },
    ];

    for (const c of cases) {
      it(c.name, fakeAsync(() => {
        startup.start();
        for (const action of c.actions) {
          if (typeof action === 'number') tick(action);
          else if (action === 'connected') page.status.next('connected');
          else if (action === 'answer') page.answerConnections({ gmail: true });
          else if (action === 'empty-answer') page.answerConnections({ gmail: false });
          else if (action === 'other-answer') page.rpc.next({ id: 'rpc_2_1', result: { tasks: {} } });
          else startup.retry();
          flushMicrotasks();
        }
        expect(startup.isReady()).withContext(c.name).toBe(c.ready);
        expect(page.count('reportAppReady')).withContext(c.name).toBe(c.ready ? 1 : 0);
        expect(page.count('checkAuth')).withContext(c.name).toBe(c.ready ? 1 : 0);
        expect(page.count('startPeriodicPull')).withContext(c.name).toBe(c.ready ? 1 : 0);
        expect(startup.steps()[3].detail).withContext(c.name).toBe(c.detail);
        if (c.error) {
          expect(startup.startupError()).withContext(c.name).toBe(CONNECT_TIMEOUT_ERROR);
          expect(statuses(startup)).withContext(c.name).toEqual(['done', 'active', 'error', 'pending', 'pending']);
          expect(startup.steps()[2].detail).withContext(c.name).toBe(CONNECT_TIMEOUT_DETAIL);
        } else {
          expect(startup.startupError()).withContext(c.name).toBeNull();
        }
        if (c.ready) expect(statuses(startup)).withContext(c.name).toEqual(['done', 'done', 'done', 'done', 'done']);
        // Whatever fires later, finishing has run once.
        tick(CONNECT_TIMEOUT_MS + CONNECTIONS_FALLBACK_MS);
        if (c.ready) expect(page.count('reportAppReady')).withContext(c.name).toBe(1);
      }));
    }
  });

  it('Retry resets the steps, connects again and waits with a new 15 s time-out', fakeAsync(() => {
    startup.start();
    tick(CONNECT_TIMEOUT_MS);
    expect(startup.startupError()).toBe(CONNECT_TIMEOUT_ERROR);

    tick(3_000);
    startup.retry();
    expect(startup.startupError()).toBeNull();
    expect(statuses(startup)).toEqual(['done', 'done', 'active', 'pending', 'pending']);
    expect(startup.steps().every((s) => s.detail === undefined)).toBeTrue();
    expect(page.count('connect')).toBe(2);

    tick(CONNECT_TIMEOUT_MS - 1);
    expect(startup.startupError()).toBeNull();
    tick(1);
    expect(startup.startupError()).toBe(CONNECT_TIMEOUT_ERROR);
    expect(statuses(startup)).toEqual(['done', 'done', 'error', 'pending', 'pending']);
  }));

  it('an earlier attempt that connects after Retry counts', fakeAsync(() => {
    // The bridge keeps its first probe running: the retry's connect does
    // nothing, and that probe's success finishes start-up.
    startup.start();
    tick(CONNECT_TIMEOUT_MS);
    startup.retry();
    page.status.next('connected');
    tick(CONNECTIONS_FALLBACK_MS);
    expect(startup.isReady()).toBeTrue();
    expect(page.count('checkConnections')).toBe(1);
  }));

  describe('after the sign-in check', () => {
    const cases = [
      { name: 'credentials pulled at start: the data is reloaded once ready', pulled: true, refresh: 1 },
      { name: 'nothing pulled: no reload', pulled: false, refresh: 0 },
    ];
    for (const c of cases) {
      it(c.name, fakeAsync(() => {
        page.pulled = c.pulled;
        startup.start();
        page.status.next('connected');
        page.answerConnections({});
        flushMicrotasks();
        expect(page.count('refreshAll')).withContext(c.name).toBe(c.refresh);
        if (c.refresh) expect(page.calls.slice(-2)).toEqual(['startPeriodicPull', 'refreshAll']);
      }));
    }
  });

  it('a sign-in check that throws still ends start-up', fakeAsync(() => {
    spyOn(console, 'warn');
    page.authCheck = () => Promise.reject(new Error('boom'));
    startup.start();
    page.status.next('connected');
    page.answerConnections({});
    flushMicrotasks();
    expect(startup.isReady()).toBeTrue();
    expect(console.warn).toHaveBeenCalled();
  }));

  it('does nothing more once destroyed', fakeAsync(() => {
    startup.start();
    startup.destroy();
    tick(CONNECT_TIMEOUT_MS);
    page.status.next('connected');
    tick(CONNECTIONS_FALLBACK_MS);
    expect(startup.startupError()).toBeNull();
    expect(page.calls).toEqual(['connect']);
  }));

  it('destroyed during the sign-in check: the periodic pull never starts', fakeAsync(() => {
    let endAuth!: () => void;
    page.authCheck = () => new Promise<void>((resolve) => (endAuth = resolve));
    startup.start();
    page.status.next('connected');
    page.answerConnections({});
    flushMicrotasks();
    startup.destroy();
    endAuth();
    flushMicrotasks();
    expect(page.count('startPeriodicPull')).toBe(0);
  }));
});
