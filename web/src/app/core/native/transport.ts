/**
 * The page's wire to the host program that serves it. This is the one module
 * of the page that knows how commands and events travel; everything else goes
 * through the services beside it.
 *
 * Commands: `POST /__ipc/invoke` on the page's own origin with the JSON body
 * `{"cmd": name, "args": {...}}`. The host answers 200 with the command's JSON
 * result, or 400 with the error text as a JSON string. The session cookie that
 * the host set when the page was opened authenticates every request.
 *
 * Events: `GET /__ipc/events`, a Server-Sent Events stream whose messages
 * carry `{"event": name, "payload": value}`. The host forwards only events
 * that have at least one listener, registered through the command
 * `plugin:event|listen`.
 */

/** Arguments of a command: one object whose keys the native side reads. */
export type InvokeArgs = Record<string, unknown>;

/** An event as listen callbacks receive it. */
export interface NativeEvent<T = unknown> {
  /** The event's name. */
  event: string;
  /** The id the host gave the listener that receives it. */
  id: number;
  payload: T;
}

export type EventCallback<T = unknown> = (event: NativeEvent<T>) => void;

/** Stops a listener; the host is told in the background. */
export type UnlistenFn = () => void;

const INVOKE_PATH = '/__ipc/invoke';
const EVENTS_PATH = '/__ipc/events';

/**
 * Runs a native or plugin command. Resolves with the command's result (which
 * may be null). Rejects with a bare string: the command's own error text, or
 * a text that describes why the request failed.
 *
 * This is the page-side entry of every command. The browser-mode stand-ins
 * for the dialog commands (the page's own file picker and upload, the page's
 * own confirmation) belong here, in front of `invokeHost`, once the host's
 * side of them exists; until then dialog commands go to the host like any
 * other.
 */
export function invoke<T = unknown>(cmd: string, args: InvokeArgs = {}): Promise<T> {
  return invokeHost<T>(cmd, args);
}

/** Sends one command to the host and reads its answer. */
async function invokeHost<T>(cmd: string, args: InvokeArgs): Promise<T> {
  let response: Response;
  try {
    response = await fetch(INVOKE_PATH, {
      method: 'POST',
      credentials: 'same-origin',
      cache: 'no-store',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ cmd, args }),
    });
  } catch (err) {
    throw `${cmd}: the host could not be reached (${describe(err)})`;
  }

  if (response.status === 200) {
    // Byte results (file contents) come as the raw body.
    if (response.headers.get('Content-Type')?.startsWith('application/octet-stream')) {
      return (await response.arrayBuffer()) as T;
    }
    try {
      return (await response.json()) as T;
    } catch (err) {
      throw `${cmd}: the host's answer is not JSON (${describe(err)})`;
    }
  }

  const body = await response.text().catch(() => '');
  if (response.status === 400) {
    const text = parseJsonString(body);
    if (text !== undefined) throw text;
  }
  const detail = body ? `: ${body}` : '';
  throw `${cmd}: the host answered HTTP ${response.status} ${response.statusText}${detail}`;
}

function parseJsonString(body: string): string | undefined {
  try {
    const value: unknown = JSON.parse(body);
    return typeof value === 'string' ? value : undefined;
  } catch {
    return undefined;
  }
}

function describe(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

// ---- events -----------------------------------------------------------------

interface Registration {
  event: string;
  callback: EventCallback<unknown>;
  /** Set once the host has answered the listen request. */
  eventId?: number;
  /** Messages that arrived before the host's answer, delivered with it. */
  early: unknown[];
}

/** Every listener of the page, by the handler id the page chose. */
const registrations = new Map<number, Registration>();
let nextHandlerId = 1;

/** The page's one event stream, opened on the first listen. */
let stream: EventSource | undefined;
let streamOpen: Promise<void> | undefined;

/**
 * Listens to a native event. Resolves, once the host has registered the
 * listener, with the function that stops it; rejects with a string when the
 * event stream cannot be opened or the host refuses the listener. The
 * callback receives `{event, id, payload}` for every such event from then on.
 */
export async function listen<T = unknown>(event: string, callback: EventCallback<T>): Promise<UnlistenFn> {
  // The stream must be connected before the host registers the listener,
  // or an event emitted in between would be lost.
  await openStream();

  const handler = nextHandlerId++;
  const registration: Registration = { event, callback: callback as EventCallback<unknown>, early: [] };
  registrations.set(handler, registration);

  let eventId: number;
  try {
    eventId = await invoke<number>('plugin:event|listen', { event, target: { kind: 'Any' }, handler });
  } catch (err) {
    registrations.delete(handler);
    throw err;
  }

  registration.eventId = eventId;
  for (const payload of registration.early.splice(0)) deliver(registration, eventId, payload);

  return () => {
    if (registrations.delete(handler)) {
      unlisten(event, eventId).catch((err: unknown) => console.warn('[Bridge] unlisten failed:', err));
    }
  };
}

/** Tells the host to drop the listener `eventId` of `event`. */
export function unlisten(event: string, eventId: number): Promise<void> {
  for (const [handler, registration] of registrations) {
    if (registration.event === event && registration.eventId === eventId) registrations.delete(handler);
  }
  return invoke<void>('plugin:event|unlisten', { event, eventId });
}

/** Opens the event stream unless it is open; settles when it is connected. */
function openStream(): Promise<void> {
  if (stream && stream.readyState !== EventSource.CLOSED && streamOpen) return streamOpen;

  const source = new EventSource(EVENTS_PATH);
  stream = source;
  source.onmessage = (message: MessageEvent<string>) => dispatch(message.data);
  streamOpen = new Promise<void>((resolve, reject) => {
    source.addEventListener('open', () => resolve(), { once: true });
    source.addEventListener('error', () => {
      // A closed stream is final (the host refused it); while it is
      // connecting the browser retries by itself.
      if (source.readyState === EventSource.CLOSED) {
        reject('plugin:event|listen: the host refused the event stream');
      }
    });
  });
  return streamOpen;
}

function dispatch(data: string): void {
  let message: { event?: unknown; payload?: unknown };
  try {
    message = JSON.parse(data) as typeof message;
  } catch {
    console.warn('[Bridge] dropped an event message that is not JSON:', data);
    return;
  }
  if (typeof message.event !== 'string') return;
  for (const registration of [...registrations.values()]) {
    if (registration.event !== message.event) continue;
    if (registration.eventId === undefined) registration.early.push(message.payload);
    else deliver(registration, registration.eventId, message.payload);
  }
}

function deliver(registration: Registration, eventId: number, payload: unknown): void {
  try {
    registration.callback({ event: registration.event, id: eventId, payload });
  } catch (err) {
    console.error(`[Bridge] a listener of "${registration.event}" failed:`, err);
  }
}

/** True where the page has what the transport needs. */
export const transportAvailable: boolean =
  typeof fetch === 'function' && typeof EventSource === 'function';
