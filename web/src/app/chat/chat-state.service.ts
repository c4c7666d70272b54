import { Injectable, OnDestroy, inject } from '@angular/core';
import { BehaviorSubject, Observable, Subscription } from 'rxjs';

import { RpcResponse, TaskBlocked, TaskFinished } from '../core/native/bridge-messages';
import { BridgeService } from '../core/native/bridge.service';
import { isProgressNote, normaliseFinalContent, taskFailureText } from './chat-rules';

export type ChatRole = 'user' | 'agent' | 'system';

/** One conversation entry. */
export interface ChatMessage {
  role: ChatRole;
  /** User entries show as plain text; agent and system entries through the markdown pipe. */
  content: string;
  timestamp: number;
  /** Only on the placeholder of an answer in progress. */
  isThinking?: boolean;
  /** An in-page route shown as a button under a system entry. */
  link?: string;
  linkLabel?: string;
}

/** The agent task that the chat waits for. */
export interface ActiveTask {
  /** "" while the start request is on its way. */
  task_id: string;
  state: string;
  skill_id?: string;
  skill_name?: string;
}

/** The most entries the conversation keeps; the oldest go first. */
export const MAX_MESSAGES = 500;
export const THINKING_TEXT = 'Thinking...';
/** A failed task's error is not shown again within this time of the last non-user entry. */
const RECENT_ENTRY_MS = 5_000;

/**
 * The conversation of the chat, for the life of the page: its entries, the
 * agent task it waits for and the skill in use. It turns the bridge's
 * messages into entries whether or not the chat screen is shown; of the
 * "rpc_response" messages it reads only those that answer requests sent
 * through it, so another screen's request never lands in the conversation.
 */
@Injectable({ providedIn: 'root' })
export class ChatStateService implements OnDestroy {
  private readonly bridge = inject(BridgeService);

  private readonly messagesSubject = new BehaviorSubject<ChatMessage[]>([]);
  private readonly activeTaskSubject = new BehaviorSubject<ActiveTask | null>(null);
  /** The ids of the requests sent through this service whose answer is still to come. */
  private readonly ownRequests = new Set<string>();
  private subscriptions: Subscription | undefined;

  readonly messages$: Observable<ChatMessage[]> = this.messagesSubject.asObservable();
  readonly activeTask$: Observable<ActiveTask | null> = this.activeTaskSubject.asObservable();
  currentSkillId = '';
  currentSkillName = '';

  get messages(): ChatMessage[] {
    return this.messagesSubject.value;
  }

  get activeTask(): ActiveTask | null {
    return this.activeTaskSubject.value;
  }

  get initialized(): boolean {
    return this.subscriptions !== undefined;
  }

  /** Follows the bridge's messages; only the first call does anything. */
  init(): void {
    if (this.subscriptions) return;
    this.subscriptions = new Subscription();
    this.subscriptions.add(this.bridge.onPayload('rpc_response').subscribe((r) => this.onRpcResponse(r)));
    this.subscriptions.add(this.bridge.onPayload('task_finished').subscribe((f) => this.onTaskFinished(f)));
    this.subscriptions.add(this.bridge.onPayload('task_blocked').subscribe((b) => this.onTaskBlocked(b)));
  }

  ngOnDestroy(): void {
    this.subscriptions?.unsubscribe();
  }

  // ---- requests whose answers belong to the conversation -------------------------

  /** Starts an agent task through the bridge; its answer comes back to the conversation. */
  sendInstruction(instruction: string, skillId?: string, chatHistory?: unknown[]): void {
    this.ownRequests.add(this.bridge.sendInstruction(instruction, skillId, chatHistory));
  }

  /** Saves a one-step schedule; a later failure comes back to the conversation. */
  createSchedule(args: { name: string; instruction: string; cron: string; schedule_label: string }): void {
    this.ownRequests.add(this.bridge.createSchedule(args));
  }

  // ---- entries -------------------------------------------------------------------

  pushUser(content: string): void {
    this.append({ role: 'user', content, timestamp: Date.now() });
  }

  pushSystem(content: string, link?: string, linkLabel?: string): void {
    const entry: ChatMessage = { role: 'system', content, timestamp: Date.now() };
    if (link) {
      entry.link = link;
      entry.linkLabel = linkLabel || 'Go';
    }
    this.append(entry);
  }

  pushAgent(content: string): void {
    this.append({ role: 'agent', content, timestamp: Date.now() });
  }

  addThinking(): void {
    if (this.hasThinking()) return;
    this.append({ role: 'agent', content: THINKING_TEXT, timestamp: Date.now(), isThinking: true });
  }

  removeThinking(): void {
    if (!this.hasThinking()) return;
    this.messagesSubject.next(this.messages.filter((m) => !m.isThinking));
  }

  hasThinking(): boolean {
    return this.messages.some((m) => m.isThinking);
  }

  setActiveTask(task: ActiveTask | null): void {
    this.activeTaskSubject.next(task);
  }

  stopAndClear(): void {
    this.removeThinking();
    this.setActiveTask(null);
  }

  clear(): void {
    this.messagesSubject.next([]);
    this.setActiveTask(null);
    this.currentSkillId = '';
    this.currentSkillName = '';
  }

  private append(entry: ChatMessage): void {
    const next = [...this.messages, entry];
    this.messagesSubject.next(next.length > MAX_MESSAGES ? next.slice(next.length - MAX_MESSAGES) : next);
  }

  // ---- the bridge's messages -------------------------------------------------------

  private onRpcResponse(response: RpcResponse): void {
    if (!this.ownRequests.delete(response.id)) return;
    const result = response.result as { task_id?: unknown; status?: unknown } | null | undefined;
    if (result && typeof result === 'object' && result.task_id !== undefined) {
      if (result.status === 'waiting_for_dependency') return;
      this.setActiveTask({
        task_id: String(result.task_id),
        state: 'RUNNING',
        skill_id: this.currentSkillId,
        skill_name: this.currentSkillName,
      });
      this.addThinking();
      return;
    }
    if (response.error === undefined) return;
    const last = this.messages.at(-1);
    if (!this.hasThinking() && last?.role !== 'user') return;
    this.removeThinking();
    this.pushSystem(`Hmm, that didn't work — ${errorOf(response.error)}`);
    this.setActiveTask(null);
  }

  private onTaskFinished(finished: TaskFinished): void {
    this.removeThinking();
    const content = normaliseFinalContent(finished.final_content);
    if (content !== null) {
      const last = this.messages.at(-1);
      if (!(last?.role === 'agent' && last.content.trim() === content)) this.pushAgent(content);
    }
    this.setActiveTask(null);
    if (content !== null) return;

    if (finished.state === 'FAILED') {
      const last = this.messages.at(-1);
      const counts = last && last.role !== 'user' && !(last.role === 'agent' && isProgressNote(last.content));
      const recent = counts && Date.now() - last.timestamp < RECENT_ENTRY_MS;
      if (!recent) this.pushSystem(finished.error ? taskFailureText(finished.error) : 'The task failed. Please try again.');
    } else if (finished.state === 'COMPLETED') {
      const answered = this.messages.some((m) => m.role === 'agent' && !m.isThinking && !isProgressNote(m.content));
      if (!answered) this.pushSystem('The task ran but produced no result. Please try again.');
    }
  }

  private onTaskBlocked(blocked: TaskBlocked): void {
    this.removeThinking();
    this.setActiveTask(null);
    this.pushSystem(blocked.user_guidance || blocked.explanation);
  }
}

/** An error as the bridge carries it: its text, its message, or "Unknown error". */
function errorOf(error: unknown): string {
  if (typeof error === 'string' && error) return error;
  if (error && typeof error === 'object') {
    const message = (error as { message?: unknown }).message;
    if (typeof message === 'string' && message) return message;
  }
  return 'Unknown error';
}
