import { TaskStarted } from './agent-tasks';
import { Commands, NoArgs } from './commands';

type Empty = Record<string, never>;

/**
 * The requests that the `BridgeService` answers in the page (agent tasks and
 * placeholders of features with no native side), with what each takes and
 * answers. `connections_status` is one of them, although a native command of
 * that name exists: through the bridge the page's answer wins.
 */
export interface PageAnswered {
  /** `skill_id` and `chat_history` stay in the page. */
  start_task: { args: { instruction: string; skill_id?: string; chat_history?: unknown[] }; result: TaskStarted };
  /** Without `task_id` it answers at once and sends nothing. */
  stop_task: { args: { task_id?: string }; result: { ok: true } };
  kill_switch: { args: NoArgs; result: { ok: true } };
  clear_conversation: { args: NoArgs; result: Empty };
  active_tasks: { args: NoArgs; result: { tasks: Empty } };
  connections_status: { args: NoArgs; result: { connections: Empty } };
  cloud_relay_status: { args: NoArgs; result: { connected: false; enabled: false; mode: 'local_only' } };
  get_pending_briefings: { args: NoArgs; result: { briefings: unknown[] } };
  mark_briefings_read: { args: { ids: string[] }; result: Empty };
  mark_all_briefings_read: { args: NoArgs; result: Empty };
}

/** Every request of `sendRpc` and `sendRpcAsync`: the page's answers, then the native commands. */
export type BridgeRequests = PageAnswered & Omit<Commands, keyof PageAnswered>;
export type RequestName = keyof BridgeRequests;
export type RequestArgs<K extends RequestName> = BridgeRequests[K]['args'];
export type RequestResult<K extends RequestName> = BridgeRequests[K]['result'];
