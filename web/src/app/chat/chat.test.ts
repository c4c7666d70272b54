import { signal } from '@angular/core';
import { ComponentFixture, TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';
import { BehaviorSubject, Subject } from 'rxjs';

import { AuthService } from '../core/auth/auth.service';
import { BridgeMessage, ConnectionStatus } from '../core/native/bridge-messages';
import { BridgeService } from '../core/native/bridge.service';
import { DesktopService } from '../core/native/desktop.service';
import { until } from '../testing/fake-host';
import { Chat } from './chat';
import { ChatStateService } from './chat-state.service';

describe('app-wexo-chat', () => {
  let fixture: ComponentFixture<Chat>;
  let root: HTMLElement;
  let invoked: { cmd: string; args: unknown }[];
  let answers: Record<string, () => Promise<unknown>>;
  let sentInstructions: string[];
  let schedules: unknown[];

  const text = (el: Element | null) => (el?.textContent ?? '').replace(/\s+/g, ' ').trim();
  const entries = () => [...root.querySelectorAll('.user-bubble, .answer-card, .notice, .agent-bubble')].map(text);

  async function open(connected = true): Promise<void> {
    invoked = [];
    sentInstructions = [];
    schedules = [];
    const status = signal<ConnectionStatus>(connected ? 'connected' : 'disconnected');
    const messages = new Subject<BridgeMessage>();
    let id = 0;
    const bridge = {
      connected: () => status() === 'connected',
      connectionStatus$: new BehaviorSubject<ConnectionStatus>(status()),
      connect: () => undefined,
      onPayload: () => messages.asObservable(),
      sendInstruction: (instruction: string) => {
        sentInstructions.push(instruction);
        return `rpc_${++id}`;
      },
      createSchedule: (args: unknown) => {
        schedules.push(args);
        return `rpc_${++id}`;
      },
      createScheduleGroup: () => Promise.reject('Command schedule_create_group not found'),
      sendKillSwitch: () => 'k',
      sendClearConversation: () => 'c',
      sendTaskCancel: () => 's',
    };
    const desktop = {
      invoke: (cmd: string, args: unknown) => {
        invoked.push({ cmd, args });
        return (answers[cmd] ?? (() => Promise.reject(`Command ${cmd} not found`)))();
      },
      pickFiles: () => Promise.resolve([]),
    };
    TestBed.configureTestingModule({
      providers: [
        provideRouter([]),
        { provide: BridgeService, useValue: bridge },
        { provide: DesktopService, useValue: desktop },
        { provide: AuthService, useValue: { account: signal({ display_name: 'Grace Hopper', email: 'g@example.com' }) } },
      ],
    });
    fixture = TestBed.createComponent(Chat);
    root = fixture.nativeElement as HTMLElement;
    fixture.detectChanges();
    await fixture.whenStable();
    fixture.detectChanges();
  }

  async function ask(question: string): Promise<void> {
    fixture.componentInstance.input.set(question);
    await fixture.componentInstance.send();
    fixture.detectChanges();
  }

  beforeEach(() => {
    answers = {
      get_user_profile: () => Promise.resolve({ name: '' }),
      load_llm_config: () => Promise.resolve({ provider_keys: { openai: '' }, tiers: { power: { provider: 'openai' } } }),
    };
  });

  afterEach(() => TestBed.inject(ChatStateService).clear());

  it('greets by the account’s first name and asks for a provider while none is set up', async () => {
    await open();
    await until(() => (fixture.detectChanges(), root.querySelector('.provider-card') !== null));
    expect(text(root.querySelector('.greeting'))).toMatch(/^Good (morning|afternoon|evening), Grace$/);
    expect(text(root.querySelector('.provider-link'))).toBe('Configure LLM');
    expect(root.querySelectorAll('.hint').length).toBe(5);
  });

  it('answers a bank-data question with the native report, rendered as Markdown', async () => {
    answers['teller_chat'] = () => Promise.resolve({ answer: '## Top categories\n\n- **Groceries**: $512.20' });
    await open();
    await ask('  What are my top spending categories? ');
    expect(invoked.find((c) => c.cmd === 'teller_chat')?.args).toEqual({ query: 'What are my top spending categories?' });
    await until(() => (fixture.detectChanges(), root.querySelector('.answer-card h2') !== null));
    expect(text(root.querySelector('.answer-card h2'))).toBe('Top categories');
    expect(text(root.querySelector('.answer-card strong'))).toBe('Groceries');
    expect(root.querySelector('.thinking')).toBeNull();
    expect(sentInstructions).toEqual([]);
  });

  it('renders no markup from an answer outside the sanitiser’s allow-list', async () => {
    answers['teller_chat'] = () => Promise.resolve({ answer: 'Total <img src=x onerror="alert(1)"><script>alert(2)</script>' });
    await open();
    await ask('show my balance');
    await until(() => (fixture.detectChanges(), root.querySelector('.answer-card') !== null));
    const card = root.querySelector('.answer-card')!;
    expect(card.querySelector('script')).toBeNull();
    expect(card.querySelector('[onerror]')).toBeNull();
  });

  it('says why a bank-data question failed, and shows the insights for the marker answer', async () => {
    answers['teller_chat'] = () => Promise.reject('No transaction data available. Sync your bank accounts first.');
    await open();
    await ask('show my transactions');
    await until(() => (fixture.detectChanges(), entries().length === 2));
    expect(entries()[1]).toBe('Failed to query bank data: No transaction data available. Sync your bank accounts first.');

    answers['teller_chat'] = () => Promise.resolve({ answer: '__insights__' });
    answers['teller_get_insights'] = () => Promise.resolve({ insights: [] });
    await ask('how much did i spend on fees');
    await until(() => (fixture.detectChanges(), entries().length === 4));
    expect(entries()[3]).toContain('Your spending looks healthy');
  });

  it('offers a recurring-sounding question as a schedule, and runs the cleaned question once on request', async () => {
    answers['teller_chat'] = () => Promise.resolve({ answer: 'Monday report' });
    await open();
    await ask('What did I spend on Monday?');
    expect(invoked.some((c) => c.cmd === 'teller_chat')).toBeFalse();
    expect(text(root.querySelector('.offer h2'))).toBe('This looks like a recurring task');
    const offer = fixture.componentInstance.offer();
    expect(offer?.label).toBe('Every Monday at 9 AM');

    fixture.componentInstance.runOnce();
    await until(() => invoked.some((c) => c.cmd === 'teller_chat'));
    fixture.detectChanges();
    expect(root.querySelector('.offer')).toBeNull();

    await ask('every morning summarize my inbox');
    await fixture.componentInstance.scheduleIt();
    fixture.detectChanges();
    expect(schedules.length).toBe(1);
    expect(entries().at(-1)).toMatch(/^Scheduled: ".+" — .+\. View$/);
  });

  it('starts any other request as an agent task with the recent history, and sends nothing while not connected', async () => {
    await open(false);
    await ask('Show me something fun');
    expect(sentInstructions).toEqual([]);
    expect(text(root.querySelector('.status-line'))).toBe('');

    TestBed.resetTestingModule();
    await open(true);
    await ask('Show me something fun');
    expect(sentInstructions).toEqual(['Show me something fun']);
    expect(root.querySelector('.thinking')).not.toBeNull();
    expect(root.querySelector('.send.stop')).not.toBeNull();
  });
});
