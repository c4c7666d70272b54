import { invoke, listen } from './transport';

/** A stand-in for the browser's EventSource that the tests drive by hand. */
class FakeEventSource {
  static readonly CONNECTING = 0;
  static readonly OPEN = 1;
  static readonly CLOSED = 2;
  static instances: FakeEventSource[] = [];

  readyState = FakeEventSource.CONNECTING;
  onmessage: ((message: MessageEvent<string>) => void) | null = null;
  private readonly listeners = new Map<string, (() => void)[]>();

  constructor(readonly url: string) {
    FakeEventSource.instances.push(this);
  }

  addEventListener(type: string, listener: () => void): void {
    this.listeners.set(type, [...(this.listeners.get(type) ?? []), listener]);
  }

  open(): void {
    this.readyState = FakeEventSource.OPEN;
    for (const listener of this.listeners.get('open') ?? []) listener();
  }

  fail(): void {
    this.readyState = FakeEventSource.CLOSED;
    for (const listener of this.listeners.get('error') ?? []) listener();
  }

  send(data: unknown): void {
    this.onmessage?.(new MessageEvent('message', { data: JSON.stringify(data) }));
  }
}

interface SentCommand {
  cmd: string;
  args: Record<string, unknown>;
}

function jsonResponse(status: number, value: unknown): Response {
  return new Response(JSON.stringify(value), { status, headers: { 'Content-Type': 'application/json' } });
}

describe('transport', () => {
  let sent: SentCommand[];
  let answer: (command: SentCommand) => Response | Promise<Response>;
  let realEventSource: typeof EventSource;

  beforeEach(() => {
    sent = [];
    answer = () => jsonResponse(200, null);
    spyOn(window, 'fetch').and.callFake(async (url: RequestInfo | URL, init?: RequestInit) => {
      expect(String(url)).toBe('/__ipc/invoke');
      const command = JSON.parse(String(init?.body)) as SentCommand;
      sent.push(command);
      return answer(command);
    });
    realEventSource = window.EventSource;
    FakeEventSource.instances = [];
    (window as { EventSource: unknown }).EventSource = FakeEventSource;
  });

  afterEach(() => {
    // The transport keeps one stream for the page; closing it makes the next test open its own.
    for (const source of FakeEventSource.instances) source.readyState = FakeEventSource.CLOSED;
    window.EventSource = realEventSource;
  });

  describe('invoke', () => {
    it('posts the command as JSON with the session cookie and resolves with the result', async () => {
      answer = () => jsonResponse(200, { value: 'secret' });
      await expectAsync(invoke('vault_get', { field_path: 'llm.openai_api_key' })).toBeResolvedTo({ value: 'secret' });
      const init = (window.fetch as jasmine.Spy).calls.mostRecent().args[1] as RequestInit;
      expect(init.method).toBe('POST');
      expect(init.credentials).toBe('same-origin');
      expect(new Headers(init.headers).get('Content-Type')).toBe('application/json');
      expect(sent).toEqual([{ cmd: 'vault_get', args: { field_path: 'llm.openai_api_key' } }]);
    });

    it('sends an empty arguments object for a command that reads none', async () => {
      await invoke('is_backend_ready', {});
      expect(sent).toEqual([{ cmd: 'is_backend_ready', args: {} }]);
    });

    it('resolves with null when the command answers null', async () => {
      answer = () => jsonResponse(200, null);
      await expectAsync(invoke('open_external', { url: 'https://example.com' })).toBeResolvedTo(null);
    });

    it('rejects with the bare error string of a 400 answer', async () => {
      answer = () => jsonResponse(400, 'Command plugin:window|set_title not allowed by ACL');
      let caught: unknown;
      await invoke('plugin:window|set_title', { value: 'x' }).catch((err: unknown) => (caught = err));
      expect(caught).toBe('Command plugin:window|set_title not allowed by ACL');
    });

    it('rejects with a string naming the status of any other answer', async () => {
      answer = () => new Response('forbidden', { status: 403, statusText: 'Forbidden' });
      let caught: unknown;
      await invoke('get_log_dir', {}).catch((err: unknown) => (caught = err));
      expect(typeof caught).toBe('string');
      expect(caught).toContain('403');
    });

    it('rejects with a string when the host cannot be reached', async () => {
      answer = () => Promise.reject(new TypeError('Failed to fetch'));
      let caught: unknown;
      await invoke('get_log_dir', {}).catch((err: unknown) => (caught = err));
      expect(typeof caught).toBe('string');
      expect(caught).toContain('Failed to fetch');
    });

    it('resolves with the bytes of an octet-stream answer', async () => {
      answer = () =>
        new Response(new Uint8Array([104, 105]), { status: 200, headers: { 'Content-Type': 'application/octet-stream' } });
      const bytes = await invoke('plugin:fs|read_file', { path: '/tmp/x' });
      expect(bytes).toBeInstanceOf(ArrayBuffer);
      expect([...new Uint8Array(bytes as ArrayBuffer)]).toEqual([104, 105]);
    });

    it('gives each call the answer to its own request, whatever the order of the answers', async () => {
      const pending = new Map<string, (response: Response) => void>();
      answer = (command) =>
        new Promise<Response>((resolve) => pending.set((command.args as { field_path: string }).field_path, resolve));
      const first = invoke('vault_get', { field_path: 'first' });
      const second = invoke('vault_get', { field_path: 'second' });
      await new Promise((resolve) => setTimeout(resolve));
      pending.get('second')!(jsonResponse(200, { value: 'for second' }));
      await expectAsync(second).toBeResolvedTo({ value: 'for second' });
      pending.get('first')!(jsonResponse(200, { value: 'for first' }));
      await expectAsync(first).toBeResolvedTo({ value: 'for first' });
    });

    it('applies no time-out: an answer that comes long after the request still settles the call', async () => {
      jasmine.clock().install();
      try {
        let release!: (response: Response) => void;
        answer = () => new Promise<Response>((resolve) => (release = resolve));
        const pending = invoke('get_log_dir', {});
        let settled = false;
        pending.then(() => (settled = true), () => (settled = true));
        jasmine.clock().tick(120_000);
        for (let turn = 0; turn < 10; turn++) await Promise.resolve();
        expect(settled).toBeFalse();
        release(jsonResponse(200, { path: '/home/u/.wexo/logs' }));
        await expectAsync(pending).toBeResolvedTo({ path: '/home/u/.wexo/logs' });
      } finally {
        jasmine.clock().uninstall();
      }
    });
  });

  describe('listen', () => {
    let nextEventId: number;

    beforeEach(() => {
      nextEventId = 41;
      answer = (command) => jsonResponse(200, command.cmd === 'plugin:event|listen' ? ++nextEventId : null);
    });

    async function openedListen(event: string, callback: (e: unknown) => void) {
      const pending = listen(event, callback);
      FakeEventSource.instances.at(-1)!.open();
      return pending;
    }

    it('opens the event stream once and registers each listener with the host', async () => {
      await openedListen('x', () => {});
      await listen('y', () => {});
      expect(FakeEventSource.instances.length).toBe(1);
      expect(FakeEventSource.instances[0].url).toBe('/__ipc/events');
      expect(sent.map((c) => c.cmd)).toEqual(['plugin:event|listen', 'plugin:event|listen']);
      expect(sent[0].args['event']).toBe('x');
      expect(sent[0].args['target']).toEqual({ kind: 'Any' });
      expect(typeof sent[0].args['handler']).toBe('number');
      expect(sent[1].args['handler']).not.toBe(sent[0].args['handler']);
    });

    it('calls the callbacks of the event named in a message, with the event id', async () => {
      const got: unknown[] = [];
      const others: unknown[] = [];
      await openedListen('x', (e) => got.push(e));
      await listen('other', (e) => others.push(e));
      FakeEventSource.instances[0].send({ event: 'x', payload: { n: 1 } });
      expect(got).toEqual([{ event: 'x', id: 42, payload: { n: 1 } }]);
      expect(others).toEqual([]);
    });

    it('delivers an event that arrives before the host has answered the listen', async () => {
      const got: unknown[] = [];
      let release!: () => void;
      answer = (command) =>
        new Promise<Response>((resolve) => (release = () => resolve(jsonResponse(200, 7)))).then((r) => {
          expect(command.cmd).toBe('plugin:event|listen');
          return r;
        });
      const pending = listen('x', (e) => got.push(e));
      FakeEventSource.instances[0].open();
      await new Promise((resolve) => setTimeout(resolve));
      FakeEventSource.instances[0].send({ event: 'x', payload: 'early' });
      expect(got).toEqual([]);
      release();
      await pending;
      expect(got).toEqual([{ event: 'x', id: 7, payload: 'early' }]);
    });

    it('unlistens with the event name and id, and stops delivering', async () => {
      const got: unknown[] = [];
      const stop = await openedListen('x', (e) => got.push(e));
      stop();
      await new Promise((resolve) => setTimeout(resolve));
      expect(sent.at(-1)).toEqual({ cmd: 'plugin:event|unlisten', args: { event: 'x', eventId: 42 } });
      FakeEventSource.instances[0].send({ event: 'x', payload: 1 });
      expect(got).toEqual([]);
    });

    it('rejects with the host refusal and keeps no listener', async () => {
      answer = () => jsonResponse(400, 'Command plugin:event|listen not allowed by ACL');
      const got: unknown[] = [];
      let caught: unknown;
      await openedListen('x', (e) => got.push(e)).catch((err: unknown) => (caught = err));
      expect(caught).toBe('Command plugin:event|listen not allowed by ACL');
      FakeEventSource.instances[0].send({ event: 'x', payload: 1 });
      expect(got).toEqual([]);
    });

    it('rejects with a string when the host refuses the event stream', async () => {
      const pending = listen('x', () => {});
      FakeEventSource.instances[0].fail();
      let caught: unknown;
      await pending.catch((err: unknown) => (caught = err));
      expect(typeof caught).toBe('string');
      expect(sent).toEqual([]);
    });
  });
});
