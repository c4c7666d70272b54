import { Injectable, computed, signal } from '@angular/core';
import { toObservable } from '@angular/core/rxjs-interop';
import { Observable, Subject, filter, map } from 'rxjs';

import { AgentTasks } from './agent-tasks';
import {
  BridgeMessage,
  BridgeMessagePayloads,
  BridgeMessageType,
  ConnectionStatus,
} from './bridge-messages';
import { PageAnswered, RequestArgs, RequestName, RequestResult } from './bridge-requests';
import { CommandArgs, CommandName } from './commands';
import { answersHealth, backendBaseFrom, baseAfterSuccess, healthCandidates } from './health-probe';
import { invoke } from './transport';

const PROBE_INTERVAL_MS = 1_000;

/** The page's answer to one of its own requests. */
type Route<K extends keyof PageAnswered> = (args: PageAnswered[K]['args']) => Promise<PageAnswered[K]['result']>;

interface Probe {
  timer: ReturnType<typeof setInterval>;
}

/**
 * The page's connection to everything outside it. Owns the connection status,
 * sends each request either to the native commands or to the agent engine,
 * and publishes the outcomes as messages that screens subscribe to.
 */
@Injectable({ providedIn: 'root' })
export class BridgeService {
  /** The one record of the connection status; everything else reads it. */
  private readonly statusSignal = signal<ConnectionStatus>('disconnected');
  private readonly messages = new Subject<BridgeMessage>();

  /** The connection status; "connected" once a health probe has succeeded. */
  readonly status = this.statusSignal.asReadonly();
  /** True while the status is "connected". */
  readonly connected = computed(() => this.status() === 'connected');
  /**
   * The status as a stream that gives its latest value to each new
   * subscriber. It follows `status` through Angular's effects, so it emits
   * after the change that set it has run (not inside `connect` itself), and
   * a status replaced within the same turn of the event loop is not emitted.
   */
  readonly connectionStatus$: Observable<ConnectionStatus> = toObservable(this.status);
  /** Every published message; late subscribers get no earlier ones. */
  readonly messages$: Observable<BridgeMessage> = this.messages.asObservable();

  private connecting = false;
  /** The agent engine's base address; empty means the page's own origin. */
  private backendBase = '';
  /** The health probe, kept after its success so that overlapping passes still count. */
  private probe: Probe | undefined;
  /** Counts connection attempts, so that `disconnect` also ends one that is resolving the base. */
  private attempt = 0;
  private requestCounter = 0;

  private readonly tasks = new AgentTasks({
    backendBase: () => this.backendBase,
    publish: (message) => this.messages.next(message),
    engineUnreachable: () => {
      this.connecting = false;
      this.publishStatus('disconnected');
      void this.resolveBaseAndProbe();
    },
  });

  /** Requests that the page answers itself; every other command goes to the native side. */
  private readonly routes: { [K in keyof PageAnswered]: Route<K> } = {
    start_task: (args) => this.tasks.start(args.instruction),
    stop_task: (args) => this.tasks.cancel(args.task_id),
    kill_switch: () => this.tasks.cancelAll(),
    clear_conversation: async () => {
      this.tasks.clearSession();
      return {};
    },
    active_tasks: async () => ({ tasks: {} }),
    connections_status: async () => ({ connections: {} }),
    cloud_relay_status: async () => ({ connected: false, enabled: false, mode: 'local_only' }),
    get_pending_briefings: async () => ({ briefings: [] }),
    mark_briefings_read: async () => ({}),
    mark_all_briefings_read: async () => ({}),
  };

  /** Starts a connection attempt unless connected or an attempt is running. */
  connect(): void {
    if (this.statusSignal() === 'connected' || this.connecting) return;
    this.connecting = true;
    this.publishStatus('connecting');
    void this.resolveBaseAndProbe();
  }

  /** Stops the health probe and every task poll; the status becomes "disconnected". */
  disconnect(): void {
    this.attempt++;
    this.stopProbe();
    this.tasks.stopAll();
    this.connecting = false;
    this.publishStatus('disconnected');
  }

  /** The messages of one type. */
  on<K extends BridgeMessageType>(type: K): Observable<Extract<BridgeMessage, { type: K }>>;
  on(type: string): Observable<BridgeMessage>;
  on(type: string): Observable<BridgeMessage> {
    return this.messages$.pipe(filter((message) => message.type === type));
  }

  /** The payloads of the messages of one type (an empty object where one has none). */
  onPayload<K extends BridgeMessageType>(type: K): Observable<BridgeMessagePayloads[K]>;
  onPayload(type: string): Observable<unknown>;
  onPayload(type: string): Observable<unknown> {
    return this.on(type).pipe(map((message) => message.payload ?? {}));
  }

  /**
   * Sends a request in the background and returns its id at once; the outcome
   * arrives as one "rpc_response" message with that id, however late. The
   * time-out is accepted for the callers' sake and has no effect: the page
   * applies none, so a slow command's result still reaches its caller.
   */
  sendRpc<K extends RequestName>(cmd: K, args: RequestArgs<K>, _timeoutMs = 15_000): string {
    const id = `rpc_${++this.requestCounter}_${Date.now()}`;
    this.route(cmd, args).then(
      (result) => this.messages.next({ type: 'rpc_response', payload: { id, result } }),
      (err: unknown) =>
        this.messages.next({ type: 'rpc_response', payload: { id, error: err instanceof Error ? err.message : String(err) } }),
    );
    return id;
  }

  /**
   * Sends a request and resolves with its result, however late; rejects with
   * the native error string or an Error of the agent-task routes. The
   * time-out has no effect, as for `sendRpc`.
   */
  sendRpcAsync<K extends RequestName>(cmd: K, args: RequestArgs<K>, _timeoutMs = 30_000): Promise<RequestResult<K>> {
    return this.route(cmd, args) as Promise<RequestResult<K>>;
  }

  sendInstruction(instruction: string, skillId?: string, chatHistory?: unknown[]): string {
    const args: RequestArgs<'start_task'> = { instruction };
    if (skillId) args.skill_id = skillId;
    if (chatHistory && chatHistory.length > 0) args.chat_history = chatHistory;
    return this.sendRpc('start_task', args);
  }

  sendContinue(taskId: string, message: string): string {
    return this.sendRpc('continue_task', { task_id: taskId, message });
  }

  sendKillSwitch(): string {
    return this.sendRpc('kill_switch', {});
  }

  sendClearConversation(): string {
    return this.sendRpc('clear_conversation', {});
  }

  sendTaskCancel(taskId: string): string {
    return this.sendRpc('stop_task', { task_id: taskId });
  }

  createSchedule(args: RequestArgs<'schedule_create'>): string {
    return this.sendRpc('schedule_create', args);
  }

  createScheduleGroup(args: RequestArgs<'schedule_create_group'>): Promise<RequestResult<'schedule_create_group'>> {
    return this.sendRpcAsync('schedule_create_group', args);
  }

  getPendingBriefings(): Promise<RequestResult<'get_pending_briefings'>> {
    return this.sendRpcAsync('get_pending_briefings', {});
  }

  markBriefingsRead(ids: string[]): string {
    return this.sendRpc('mark_briefings_read', { ids });
  }

  markAllBriefingsRead(): string {
    return this.sendRpc('mark_all_briefings_read', {});
  }

  /** The page's answer when it has one, else the native command with the arguments unchanged. */
  private route(cmd: RequestName, args: object): Promise<unknown> {
    if (Object.hasOwn(this.routes, cmd)) {
      // The name picked the route, so the arguments are the route's own.
      const answer = this.routes[cmd as keyof PageAnswered] as (args: object) => Promise<unknown>;
      return answer(args);
    }
    return invoke(cmd as CommandName, args as CommandArgs<CommandName>);
  }

  /** Asks the native side for the agent engine's address when none is known, then probes. */
  private async resolveBaseAndProbe(): Promise<void> {
    const attempt = ++this.attempt;
    if (!this.backendBase) {
      let base = '';
      try {
        base = backendBaseFrom(await invoke('get_backend_url', {}));
      } catch {
        // No address known: the probe tries the page's origin and the local ports.
      }
      if (attempt !== this.attempt) return;
      this.backendBase = base;
    }
    this.startProbe();
  }

  /** Runs a probe pass at once and then every second until one succeeds; replaces a running probe. */
  private startProbe(): void {
    this.stopProbe();
    const probe: Probe = { timer: setInterval(() => void this.probePass(probe), PROBE_INTERVAL_MS) };
    this.probe = probe;
    void this.probePass(probe);
  }

  private stopProbe(): void {
    if (this.probe) clearInterval(this.probe.timer);
    this.probe = undefined;
  }

  /**
   * One pass over the health candidates. Passes may overlap: each success of
   * the current probe publishes "connected", also one that comes after an
   * earlier pass has stopped the timer. A pass of a probe that was stopped or
   * replaced since does nothing.
   */
  private async probePass(probe: Probe): Promise<void> {
    for (const candidate of healthCandidates(this.backendBase)) {
      if (!(await answersHealth(candidate))) continue;
      if (this.probe !== probe) return;
      clearInterval(probe.timer);
      this.backendBase = baseAfterSuccess(candidate, this.backendBase);
      this.connecting = false;
      this.publishStatus('connected');
      return;
    }
  }

  private publishStatus(status: ConnectionStatus): void {
    this.statusSignal.set(status);
  }
}
