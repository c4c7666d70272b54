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

import { CommandArgs, CommandName, CommandResult, OpenDialogOptions } from './commands';
import { HostReply, describe, fetchReply } from './host-reply';
import { parseInChunks } from './json-array-chunks';
import { ReplyReader } from './reply-reader';
import type { ChunksWanted } from './reply-reader.worker';

/** Arguments of a command as they travel: one object whose keys the native side reads. */
type WireArgs = Record<string, unknown>;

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

const EVENTS_PATH = '/__ipc/events';
const UPLOAD_PATH = '/__ipc/upload';
const HOST_PATH = '/__ipc/host';

/**
 * Runs a native or plugin command. Resolves with the command's result (which
 * may be null). Rejects with a bare string: the command's own error text, or
 * a text that describes why the request failed. No time-out applies: a slow
 * command settles when the host answers. Each call is its own request, so
 * its answer can belong to no other call.
 *
 * This is the page's one way to the native side; `Commands` (commands.ts)
 * fixes what each command takes and answers. In a browser the host has no
 * native dialogs, so the open and message dialogs are shown by the page
 * itself (see `browserDialog`); the save dialog is answered by the host in
 * either case.
 */
export function invoke<K extends CommandName>(cmd: K, args: CommandArgs<K>): Promise<CommandResult<K>> {
  // The map states what the host answers; nothing here checks it.
  return invokeByName(cmd, args) as Promise<CommandResult<K>>;
}

async function invokeByName(cmd: string, args: WireArgs): Promise<unknown> {
  if (PAGE_DIALOGS.has(cmd) && !(await hostHasNativeDialogs())) return browserDialog(cmd, args);
  return invokeHost(cmd, args);
}

// ---- dialogs in a browser ---------------------------------------------------

const PAGE_DIALOGS = new Set(['plugin:dialog|open', 'plugin:dialog|message']);

let nativeDialogs: Promise<boolean> | undefined;

/** Whether the host shows native dialogs (a window) or the page must (a browser). */
function hostHasNativeDialogs(): Promise<boolean> {
  nativeDialogs ??= fetch(HOST_PATH, { credentials: 'same-origin', cache: 'no-store' })
    .then((response) => (response.ok ? response.json() : { native_dialogs: true }))
    .then((info: { native_dialogs?: unknown }) => info.native_dialogs !== false)
    // Unknown: let the host answer the dialog command itself.
    .catch(() => true);
  return nativeDialogs;
}

function browserDialog(cmd: string, args: WireArgs): Promise<unknown> {
  if (cmd === 'plugin:dialog|message') {
    window.alert(String(args['message'] ?? ''));
    return Promise.resolve('Ok');
  }
  return pickAndUpload((args['options'] ?? {}) as OpenDialogOptions);
}

/**
 * The page's own file picker: the chosen files are uploaded to the host,
 * which keeps them privately and answers their paths. Resolves like the
 * native open dialog: null when cancelled, a path, or a list of paths.
 */
function pickAndUpload(options: OpenDialogOptions): Promise<string | string[] | null> {
  if (options.directory) return Promise.reject('plugin:dialog|open: a browser cannot pick a folder');
  const input = document.createElement('input');
  input.type = 'file';
  input.multiple = options.multiple ?? false;
  const extensions = (options.filters ?? []).flatMap((filter) => filter.extensions ?? []);
  if (extensions.length > 0 && !extensions.includes('*')) input.accept = extensions.map((e) => `.${e}`).join(',');
  input.style.display = 'none';
  document.body.appendChild(input);

  return new Promise<string | string[] | null>((resolve, reject) => {
    const finish = () => input.remove();
    input.addEventListener('cancel', () => {
      finish();
      resolve(null);
    });
    input.addEventListener('change', () => {
      const files = Array.from(input.files ?? []);
      finish();
      if (files.length === 0) {
        resolve(null);
        return;
      }
      Promise.all(files.map(uploadFile)).then(
        (paths) => resolve(options.multiple ? paths : paths[0]),
        (err: unknown) => reject(err),
      );
    });
    input.click();
  });
}

async function uploadFile(file: File): Promise<string> {
  let response: Response;
  try {
    response = await fetch(UPLOAD_PATH, {
      method: 'POST',
      credentials: 'same-origin',
      cache: 'no-store',
      headers: { 'Content-Type': 'application/octet-stream', 'X-Wexo-File-Name': encodeURIComponent(file.name) },
      body: file,
    });
  } catch (err) {
    throw `plugin:dialog|open: the file could not be sent to the host (${describe(err)})`;
  }
  const body: unknown = await response.json().catch(() => undefined);
  if (response.ok && typeof body === 'object' && body !== null && typeof (body as { path?: unknown }).path === 'string') {
    return (body as { path: string }).path;
  }
  throw typeof body === 'string' ? body : `plugin:dialog|open: the host answered HTTP ${response.status}`;
}

/**
 * The commands whose answers can be many megabytes: the dashboards, which
 * list every stored transaction. Their replies are read off the main thread,
 * which finds the transactions in them too; the page then parses the list a
 * chunk of about a megabyte (some 5,000 rows) per task.
 */
const LARGE_ANSWERS: ReadonlyMap<string, ChunksWanted> = new Map([
  ['teller_get_dashboard', { key: 'transactions', chunkBytes: 1 << 20 }],
  ['teller_get_dashboard_cached', { key: 'transactions', chunkBytes: 1 << 20 }],
]);

const replyReader = new ReplyReader(() => new Worker(new URL('./reply-reader.worker', import.meta.url), { type: 'module' }));

/** Sends one command to the host and reads its answer. */
async function invokeHost(cmd: string, args: WireArgs): Promise<unknown> {
  const body = JSON.stringify({ cmd, args });
  let reply: HostReply;
  try {
    // The reader falls back to the page itself where no worker can be made.
    const large = LARGE_ANSWERS.get(cmd);
    reply = await (large ? replyReader.read(body, large) : fetchReply(body));
  } catch (err) {
    throw `${cmd}: the host could not be reached (${describe(err)})`;
  }
  return answerOf(cmd, reply);
}

/** The command's result in the host's reply, or the error text it rejects with. */
async function answerOf(cmd: string, reply: HostReply): Promise<unknown> {
  if (reply.status === 200) {
    // Byte results (file contents) come as the raw body.
    if (reply.contentType.startsWith('application/octet-stream')) return reply.body;
    try {
      if (reply.chunks) return await parseInChunks(new Uint8Array(reply.body), reply.chunks);
      return JSON.parse(new TextDecoder().decode(reply.body)) as unknown;
    } catch (err) {
      throw `${cmd}: the host's answer is not JSON (${describe(err)})`;
    }
  }

  const body = new TextDecoder().decode(reply.body);
  if (reply.status === 400) {
    const text = parseJsonString(body);
    if (text !== undefined) throw text;
  }
  const detail = body ? `: ${body}` : '';
  throw `${cmd}: the host answered HTTP ${reply.status} ${reply.statusText}${detail}`;
}

function parseJsonString(body: string): string | undefined {
  try {
    const value: unknown = JSON.parse(body);
    return typeof value === 'string' ? value : undefined;
  } catch {
    return undefined;
  }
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
    eventId = await invoke('plugin:event|listen', { event, target: { kind: 'Any' }, handler });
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
export function unlisten(event: string, eventId: number): Promise<null> {
  for (const [handler, registration] of registrations) {
    if (registration.event === event && registration.eventId === eventId) registrations.delete(handler);
  }
  return invoke('plugin:event|unlisten', { event, eventId });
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
