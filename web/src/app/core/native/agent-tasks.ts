import { BridgeMessage } from './bridge-messages';

/** What the agent task client needs from the bridge that owns it. */
export interface AgentTaskHost {
  /** The agent engine's base address; empty means the page's own origin. */
  backendBase(): string;
  /** Publishes one message on the bridge's stream. */
  publish(message: BridgeMessage): void;
  /** Called when a task start could not reach the agent engine at all. */
  engineUnreachable(): void;
}

export interface TaskStarted {
  task_id: string;
  status: string;
}

export const UNREACHABLE_TEXT = 'Wexo backend is not reachable. Reconnecting…';
const SMALL_TALK_REPLY = 'Hello. What would you like Wexo to do?';
const SMALL_TALK = new Set(['hi', 'hello', 'hey', 'yo', 'good morning', 'good afternoon', 'good evening']);
const FINAL_STATES = new Set(['COMPLETED', 'FAILED', 'BLOCKED', 'WAITING_FOR_INPUT']);
const POLL_INTERVAL_MS = 800;

interface TaskReply {
  task_id?: string;
  state?: string;
  final_content?: string;
  error?: string;
}

/**
 * Starts, polls and cancels agent tasks on the agent engine, an HTTP service
 * outside the program, and publishes their outcomes. Holds the agent session
 * id and one poll per running task.
 */
export class AgentTasks {
  private sessionId: string | null = null;
  /** The repeating poll of each running task, by task id. */
  private readonly polls = new Map<string, ReturnType<typeof setInterval>>();

  constructor(private readonly host: AgentTaskHost) {}

  /** Starts a task for `instruction`; small talk is answered in the page. */
  async start(instructionArg: unknown): Promise<TaskStarted> {
    const instruction = String(instructionArg ?? '').trim();
    if (!instruction) throw new Error('instruction is required');

    if (SMALL_TALK.has(instruction.toLowerCase())) {
      const taskId = typeof crypto.randomUUID === 'function' ? crypto.randomUUID() : `local-${Date.now()}`;
      // Published after the caller has its answer.
      setTimeout(() =>
        this.host.publish({
          type: 'task_finished',
          payload: { task_id: taskId, state: 'COMPLETED', final_content: SMALL_TALK_REPLY },
        }),
      );
      return { task_id: taskId, status: 'COMPLETED' };
    }

    let response: Response;
    try {
      response = await fetch(`${this.host.backendBase()}/api/tasks`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ instruction, session_id: this.sessionId }),
      });
    } catch {
      this.host.engineUnreachable();
      throw new Error(UNREACHABLE_TEXT);
    }
    if (!response.ok) throw new Error(await replyErrorText(response));

    const reply = (await response.json()) as { session_id?: string; task_id?: string; state?: string };
    this.sessionId = reply.session_id ?? null;
    const taskId = String(reply.task_id ?? '');
    this.poll(taskId);
    return { task_id: taskId, status: String(reply.state ?? '') };
  }

  /** Cancels the task `taskIdArg`; an empty id is answered at once. */
  async cancel(taskIdArg: unknown): Promise<{ ok: true }> {
    const taskId = taskIdArg === undefined || taskIdArg === null ? '' : String(taskIdArg);
    if (!taskId) return { ok: true };

    const response = await fetch(`${this.taskUrl(taskId)}/cancel`, { method: 'POST' });
    if (!response.ok) throw new Error(await replyErrorText(response));

    this.stopPolling(taskId);
    this.host.publish({ type: 'task_finished', payload: { task_id: taskId, state: 'FAILED', error: 'Task cancelled' } });
    return { ok: true };
  }

  /** Cancels every polled task; a task whose cancel fails stops being polled all the same. */
  async cancelAll(): Promise<{ ok: true }> {
    for (const taskId of [...this.polls.keys()]) {
      try {
        await this.cancel(taskId);
      } catch (err) {
        console.warn(`[Bridge] cancel of task ${taskId} failed:`, err);
        this.stopPolling(taskId);
      }
    }
    return { ok: true };
  }

  /** Forgets the agent session. */
  clearSession(): void {
    this.sessionId = null;
  }

  /** Stops every poll. */
  stopAll(): void {
    for (const taskId of [...this.polls.keys()]) this.stopPolling(taskId);
  }

  /** Polls `taskId` at once and then every 800 ms, replacing an earlier poll of it. */
  private poll(taskId: string): void {
    this.stopPolling(taskId);
    const handle = setInterval(() => this.pollOnce(taskId, handle), POLL_INTERVAL_MS);
    this.polls.set(taskId, handle);
    this.pollOnce(taskId, handle);
  }

  private async pollOnce(taskId: string, handle: ReturnType<typeof setInterval>): Promise<void> {
    let reply: TaskReply;
    try {
      const response = await fetch(this.taskUrl(taskId), { cache: 'no-store' });
      if (!response.ok) throw new Error(`HTTP ${response.status}`);
      reply = (await response.json()) as TaskReply;
    } catch (err) {
      if (!this.isCurrentPoll(taskId, handle)) return;
      this.stopPolling(taskId);
      this.host.publish({ type: 'task_finished', payload: { task_id: taskId, state: 'FAILED', error: errorKindAndMessage(err) } });
      return;
    }

    // A reply of a poll that has since stopped or been replaced is dropped.
    const state = reply.state ?? '';
    if (!FINAL_STATES.has(state) || !this.isCurrentPoll(taskId, handle)) return;
    this.stopPolling(taskId);

    const repliedId = String(reply.task_id ?? taskId);
    if (state === 'WAITING_FOR_INPUT') {
      const guidance = reply.error || 'Task is waiting for your input.';
      this.host.publish({
        type: 'task_blocked',
        payload: { task_id: repliedId, explanation: guidance, user_guidance: guidance },
      });
      return;
    }
    this.host.publish({
      type: 'task_finished',
      payload: {
        task_id: repliedId,
        state: state === 'COMPLETED' ? 'COMPLETED' : 'FAILED',
        ...(reply.final_content !== undefined ? { final_content: reply.final_content } : {}),
        ...(reply.error !== undefined ? { error: reply.error } : {}),
      },
    });
  }

  private isCurrentPoll(taskId: string, handle: ReturnType<typeof setInterval>): boolean {
    return this.polls.get(taskId) === handle;
  }

  private stopPolling(taskId: string): void {
    const handle = this.polls.get(taskId);
    if (handle !== undefined) clearInterval(handle);
    this.polls.delete(taskId);
  }

  private taskUrl(taskId: string): string {
    return `${this.host.backendBase()}/api/tasks/${encodeURIComponent(taskId)}`;
  }
}

/**
 * The error text of an agent-engine reply that is not a success: the `error`
 * field of a JSON body when it is not empty, else the status code and text.
 */
async function replyErrorText(response: Response): Promise<string> {
  const body = await response.text().catch(() => '');
  try {
    const parsed: unknown = JSON.parse(body);
    if (parsed && typeof parsed === 'object') {
      const error = (parsed as { error?: unknown }).error;
      if (typeof error === 'string' && error) return error;
    }
  } catch {
    // Not JSON: the status line stands in.
  }
  return `${response.status} ${response.statusText}`;
}

function errorKindAndMessage(err: unknown): string {
  return err instanceof Error ? `${err.name}: ${err.message}` : `Error: ${String(err)}`;
}
