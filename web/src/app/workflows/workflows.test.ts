import { TestBed } from '@angular/core/testing';
import { signal } from '@angular/core';
import { BehaviorSubject, Subject, filter, map } from 'rxjs';

import { BridgeService } from '../core/native/bridge.service';
import { until } from '../testing/fake-host';
import { Workflows } from './workflows';

/** A bridge whose requests are answered from a table: a result, or an error text. */
class TableBridge {
  readonly sent: { cmd: string; args: unknown }[] = [];
  readonly answers: Record<string, { result?: unknown; error?: string }> = {};
  readonly connected = signal(true);
  readonly connectionStatus$ = new BehaviorSubject('connected');
  private readonly messages = new Subject<{ type: string; payload: unknown }>();
  private count = 0;

  sendRpc(cmd: string, args: unknown): string {
    const id = `rpc_${++this.count}`;
    this.sent.push({ cmd, args });
    const answer = this.answers[cmd] ?? { error: `Command ${cmd} not found` };
    queueMicrotask(() => this.messages.next({ type: 'rpc_response', payload: { id, ...answer } }));
    return id;
  }
  on(type: string) {
    return this.messages.pipe(filter((m) => m.type === type));
  }
  onPayload(type: string) {
    return this.on(type).pipe(map((m) => m.payload));
  }
}

describe('Workflows screen', () => {
  let bridge: TableBridge;

  function open() {
    TestBed.configureTestingModule({ providers: [{ provide: BridgeService, useValue: bridge }] });
    const fixture = TestBed.createComponent(Workflows);
    fixture.detectChanges();
    return fixture;
  }

  beforeEach(() => {
    bridge = new TableBridge();
  });

  it('shows the refusal of the list and the empty state', async () => {
    const fixture = open();
    await until(() => !fixture.componentInstance.loading() && fixture.componentInstance.error() !== '');
    fixture.detectChanges();
    const root = fixture.nativeElement as HTMLElement;
    expect(root.querySelector('.error-banner')?.textContent).toContain('Command workflow_list not found');
    expect(root.textContent).toContain('No workflows yet');
  });

  it('keeps a workflow whose delete is refused, and says why', async () => {
    bridge.answers['workflow_list'] = { result: { workflows: [{ id: 'w1', name: 'Morning', steps: [{ skill: 'email_triage' }], trigger: { type: 'manual' } }] } };
    const fixture = open();
    const screen = fixture.componentInstance;
    await until(() => screen.workflows().length === 1);
    await screen.remove(screen.workflows()[0]);
    expect(screen.workflows().map((w) => w.id)).toEqual(['w1']);
    expect(screen.error()).toBe('Command workflow_delete not found');

    bridge.answers['workflow_delete'] = { result: {} };
    await screen.remove(screen.workflows()[0]);
    expect(screen.workflows()).toEqual([]);
  });

  it('clears the running mark of a refused run, and keeps the preview of a refused create', async () => {
    bridge.answers['workflow_list'] = { result: { workflows: [{ id: 'w1', name: 'Morning', steps: [], trigger: { type: 'manual' } }] } };
    const fixture = open();
    const screen = fixture.componentInstance;
    await until(() => screen.workflows().length === 1);
    await screen.run(screen.workflows()[0]);
    expect(screen.runningId()).toBeNull();
    expect(screen.error()).toBe('Command workflow_run not found');

    bridge.answers['workflow_run'] = { result: { status: 'error', message: 'Busy' } };
    await screen.run(screen.workflows()[0]);
    expect([screen.runningId(), screen.error()]).toEqual([null, 'Busy']);

    screen.sentence.set('triage email then summarize docs');
    screen.readSentence();
    await screen.createFromPreview();
    expect(screen.preview()).not.toBeNull();
    expect(screen.error()).toBe('Command workflow_create not found');
    const create = bridge.sent.find((s) => s.cmd === 'workflow_create');
    expect(create?.args).toEqual(jasmine.objectContaining({ name: 'Email Triage → Doc Summarizer', on_error: 'stop', trigger: { type: 'manual' } }));
  });
});
