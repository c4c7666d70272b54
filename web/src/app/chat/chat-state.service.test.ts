import { TestBed } from '@angular/core/testing';
import { Subject, filter, map } from 'rxjs';

import { BridgeMessage } from '../core/native/bridge-messages';
import { BridgeService } from '../core/native/bridge.service';
import { MAX_MESSAGES, ChatStateService } from './chat-state.service';

describe('ChatStateService', () => {
  let messages: Subject<BridgeMessage>;
  let chat: ChatStateService;
  let nextId: number;

  beforeEach(() => {
    messages = new Subject<BridgeMessage>();
    nextId = 0;
    const bridge = {
      onPayload: (type: string) =>
        messages.pipe(
          filter((m) => m.type === type),
          map((m) => m.payload),
        ),
      sendInstruction: () => `rpc_${++nextId}`,
      createSchedule: () => `rpc_${++nextId}`,
    };
    TestBed.configureTestingModule({ providers: [{ provide: BridgeService, useValue: bridge }] });
    chat = TestBed.inject(ChatStateService);
    chat.init();
  });

  const answer = (id: string, body: { result?: unknown; error?: string }) =>
    messages.next({ type: 'rpc_response', payload: { id, ...body } });

  it('takes only the answers of its own requests', () => {
    chat.pushUser('Summarize my inbox');
    chat.addThinking();
    answer('rpc_999', { error: 'another screen failed' });
    expect(chat.messages.map((m) => m.content)).toEqual(['Summarize my inbox', 'Thinking...']);

    chat.sendInstruction('Summarize my inbox');
    answer('rpc_1', { error: 'Unexpected token < in JSON' });
    expect(chat.messages.map((m) => m.content)).toEqual(['Summarize my inbox', "Hmm, that didn't work — Unexpected token < in JSON"]);
    expect(chat.activeTask).toBeNull();

    // An answer is read once: a repeat of the same id changes nothing.
    answer('rpc_1', { error: 'again' });
    expect(chat.messages.length).toBe(2);
  });

  it('follows a started task and ignores one waiting for a dependency', () => {
    chat.currentSkillId = 'doc_summarizer';
    chat.sendInstruction('a');
    chat.sendInstruction('b');
    answer('rpc_1', { result: { task_id: 't1', status: 'waiting_for_dependency' } });
    expect(chat.activeTask).toBeNull();
    answer('rpc_2', { result: { task_id: 't2', status: 'RUNNING' } });
    expect(chat.activeTask).toEqual({ task_id: 't2', state: 'RUNNING', skill_id: 'doc_summarizer', skill_name: '' });
    expect(chat.hasThinking()).toBeTrue();
  });

  it('turns a finished task into one agent entry, and says when it produced nothing', () => {
    chat.addThinking();
    messages.next({ type: 'task_finished', payload: { task_id: 't', state: 'COMPLETED', final_content: ' Hello ' } });
    messages.next({ type: 'task_finished', payload: { task_id: 't', state: 'COMPLETED', final_content: 'Hello' } });
    expect(chat.messages.map((m) => [m.role, m.content])).toEqual([['agent', 'Hello']]);

    chat.clear();
    messages.next({ type: 'task_finished', payload: { task_id: 't', state: 'COMPLETED' } });
    expect(chat.messages.at(-1)?.content).toBe('The task ran but produced no result. Please try again.');

    chat.clear();
    chat.pushUser('go');
    messages.next({ type: 'task_finished', payload: { task_id: 't', state: 'FAILED', error: 'Error: rate limit' } });
    expect(chat.messages.at(-1)?.content).toBe('Rate limit reached. Please wait a moment and try again.');
    // Within five seconds of a non-user entry, a second failure is not repeated.
    messages.next({ type: 'task_finished', payload: { task_id: 't', state: 'FAILED' } });
    expect(chat.messages.length).toBe(2);
  });

  it('shows a blocked task’s guidance and keeps at most the newest entries', () => {
    messages.next({ type: 'task_blocked', payload: { task_id: 't', explanation: 'why', user_guidance: '' } });
    expect(chat.messages.at(-1)?.content).toBe('why');
    for (let i = 0; i < MAX_MESSAGES + 1; i++) chat.pushUser(`m${i}`);
    expect(chat.messages.length).toBe(MAX_MESSAGES);
    expect(chat.messages[0].content).toBe('m1');
  });

  it('keeps one thinking entry at most', () => {
    chat.addThinking();
    chat.addThinking();
    expect(chat.messages.filter((m) => m.isThinking).length).toBe(1);
    chat.stopAndClear();
    expect(chat.messages.length).toBe(0);
  });
});
