import { TestBed } from '@angular/core/testing';
import { firstValueFrom, take } from 'rxjs';

import { json, until } from '../../testing/fake-host';
import { BridgeMessage, ConnectionStatus, RpcResponse } from './bridge-messages';
import { BridgeService } from './bridge.service';
import { invoke } from './transport';

type Handler = (url: string, init: RequestInit | undefined) => Response | Promise<Response>;

describe('BridgeService', () => {
  let bridge: BridgeService;
  let requests: { url: string; init?: RequestInit }[];
  let native: Record<string, (args: Record<string, unknown>) => Response | Promise<Response>>;
  let other: Handler;

  beforeEach(() => {
    requests = [];
    native = {
      get_backend_url: () => json(400, 'Command get_backend_url not found'),
    };
    other = (url) => (url === '/api/health' ? new Response('<!doctype html>', { status: 200 }) : json(404, {}));
    spyOn(window, 'fetch').and.callFake(async (input: RequestInfo | URL, init?: RequestInit) => {
      const url = String(input);
      requests.push({ url, init });
      if (url === '/__ipc/invoke') {
        const { cmd, args } = JSON.parse(String(init?.body)) as { cmd: string; args: Record<string, unknown> };
        const handler = native[cmd];
        return handler ? handler(args) : json(400, `Command ${cmd} not found`);
      }
      return other(url, init);
    });
    TestBed.configureTestingModule({});
    bridge = TestBed.inject(BridgeService);
  });

  afterEach(() => bridge.disconnect());

  const invoked = () =>
    requests.filter((r) => r.url === '/__ipc/invoke').map((r) => (JSON.parse(String(r.init?.body)) as { cmd: string }).cmd);

  describe('connect', () => {
    it('goes from disconnected through connecting to connected on the page origin', async () => {
      expect(bridge.status()).toBe('disconnected');
      expect(bridge.connected()).toBeFalse();
      bridge.connect();
      expect(bridge.status()).toBe('connecting');
      await until(() => bridge.connected());
      expect(bridge.status()).toBe('connected');
      expect(invoked()).toEqual(['get_backend_url']);
      const health = requests.find((r) => r.url === '/api/health');
      expect(health?.init?.cache).toBe('no-store');
    });

    it('does nothing while an attempt runs or once connected', async () => {
      bridge.connect();
      bridge.connect();
      await until(() => bridge.connected());
      bridge.connect();
      expect(invoked()).toEqual(['get_backend_url']);
    });

    it('falls back to the reported backend base and keeps it', async () => {
      native['get_backend_url'] = () => json(200, 'http://engine.test:9000/');
      other = (url) => (url === 'http://engine.test:9000/api/health' ? json(200, {}) : json(404, {}));
      bridge.connect();
      await until(() => bridge.connected());
      expect(requests.map((r) => r.url)).toEqual(['/__ipc/invoke', '/api/health', 'http://engine.test:9000/api/health']);

      other = (url) => (url === 'http://engine.test:9000/api/tasks' ? json(200, { session_id: 's', task_id: 't', state: 'RUNNING' }) : json(200, { state: 'RUNNING' }));
      await expectAsync(bridge.sendRpcAsync('start_task', { instruction: 'pay my bills' })).toBeResolvedTo({ task_id: 't', status: 'RUNNING' });
    });

    it('tries the local engine ports when no base is known, and repeats passes until one succeeds', async () => {
      let healthy = false;
      other = (url) => (healthy && url === 'http://127.0.0.1:7879/api/health' ? json(200, {}) : json(503, {}));
      bridge.connect();
      await until(() => requests.length >= 5);
      expect(requests.slice(1, 5).map((r) => r.url)).toEqual([
        '/api/health',
        'http://127.0.0.1:7878/api/health',
        'http://127.0.0.1:7879/api/health',
        'http://127.0.0.1:7880/api/health',
      ]);
      expect(bridge.status()).toBe('connecting');
      healthy = true;
      await until(() => bridge.connected());
    });

    it('gives each new subscriber of connectionStatus$ the current status, and follows the status', async () => {
      let answerHealth!: () => void;
      other = (url) =>
        url === '/api/health'
          ? new Promise<Response>((resolve) => (answerHealth = () => resolve(new Response('', { status: 200 }))))
          : json(404, {});
      const seen: ConnectionStatus[] = [];
      bridge.connectionStatus$.subscribe((s) => seen.push(s));
      TestBed.tick();
      expect(seen).toEqual(['disconnected']);

      bridge.connect();
      TestBed.tick();
      expect(seen).toEqual(['disconnected', 'connecting']);

      await until(() => answerHealth !== undefined);
      answerHealth();
      await until(() => bridge.connected());
      TestBed.tick();
      expect(seen).toEqual(['disconnected', 'connecting', 'connected']);

      const late: ConnectionStatus[] = [];
      bridge.connectionStatus$.subscribe((s) => late.push(s));
      expect(late).toEqual(['connected']);
    });

    it('disconnect stops the probe and publishes disconnected', async () => {
      other = () => json(503, {});
      bridge.connect();
      bridge.disconnect();
      expect(bridge.status()).toBe('disconnected');
      const seen = requests.length;
      await new Promise((resolve) => setTimeout(resolve, 1_200));
      expect(requests.filter((r) => r.url === '/api/health').length).toBeLessThanOrEqual(1);
      expect(requests.length).toBeLessThanOrEqual(seen + 4);
    });
  });

  describe('requests', () => {
    it('answers the page-side commands without a native call', async () => {
      const responses = firstValueFrom(bridge.onPayload('rpc_response').pipe(take(1)));
      const id = bridge.sendRpc('active_tasks', {});
      expect(id).toMatch(/^rpc_1_\d+$/);
      await expectAsync(responses).toBeResolvedTo({ id, result: { tasks: {} } });
      await expectAsync(bridge.sendRpcAsync('connections_status', {})).toBeResolvedTo({ connections: {} });
      await expectAsync(bridge.getPendingBriefings()).toBeResolvedTo({ briefings: [] });
      expect(invoked()).toEqual([]);
    });

    it('leaves connections_status to the native command when it is invoked directly', async () => {
      native['connections_status'] = () => json(200, { connections: [], total_available: 0, total_connected: 0 });
      await expectAsync(invoke('connections_status', {})).toBeResolvedTo({ connections: [], total_available: 0, total_connected: 0 });
      expect(invoked()).toEqual(['connections_status']);
    });

    it('passes every other command to the native side unchanged', async () => {
      native['vault_list'] = (args) => json(200, { keys: [`${String(args['prefix'])}openai_api_key`] });
      await expectAsync(bridge.sendRpcAsync('vault_list', { prefix: 'llm.' })).toBeResolvedTo({ keys: ['llm.openai_api_key'] });
      const sent = requests.filter((r) => r.url === '/__ipc/invoke').map((r) => JSON.parse(String(r.init?.body)) as unknown);
      expect(sent).toEqual([{ cmd: 'vault_list', args: { prefix: 'llm.' } }]);
    });

    it('publishes a native rejection as the bare error text', async () => {
      const responses = firstValueFrom(bridge.onPayload('rpc_response'));
      const id = bridge.sendContinue('t1', 'more');
      const response: RpcResponse = await responses;
      expect(response).toEqual({ id, error: 'Command continue_task not found' });
    });

    it('numbers request ids', () => {
      const first = bridge.sendRpc('active_tasks', {});
      const second = bridge.sendRpc('active_tasks', {});
      expect(first.split('_')[1]).toBe('1');
      expect(second.split('_')[1]).toBe('2');
    });

    it('delivers only the messages of the asked type', async () => {
      const finished = firstValueFrom(bridge.on('task_finished'));
      bridge.sendRpc('active_tasks', {});
      await bridge.sendRpcAsync('start_task', { instruction: 'hi' });
      const message: BridgeMessage = await finished;
      expect(message.type).toBe('task_finished');
    });
  });

  describe('agent tasks', () => {
    it('answers small talk in the page and publishes the reply after the answer', async () => {
      const order: string[] = [];
      const finished = firstValueFrom(bridge.onPayload('task_finished'));
      finished.then(() => order.push('finished'));
      const started = await bridge.sendRpcAsync('start_task', { instruction: '  Hello ' });
      order.push('answered');
      expect(started.status).toBe('COMPLETED');
      const reply = await finished;
      expect(reply).toEqual({ task_id: started.task_id, state: 'COMPLETED', final_content: 'Hello. What would you like Wexo to do?' });
      expect(order).toEqual(['answered', 'finished']);
      expect(requests.filter((r) => r.url.includes('/api/tasks'))).toEqual([]);
    });

    it('refuses an instruction of blanks', async () => {
      await expectAsync(bridge.sendRpcAsync('start_task', { instruction: '   ' })).toBeRejectedWithError('instruction is required');
    });

    it('posts the instruction and session, then polls until the task ends', async () => {
      let polls = 0;
      other = (url, init) => {
        if (url === '/api/tasks') {
          expect(JSON.parse(String(init?.body))).toEqual({ instruction: 'pay rent', session_id: null });
          return json(200, { session_id: 'S1', task_id: 'a/b c', state: 'QUEUED' });
        }
        if (url === '/api/tasks/a%2Fb%20c') {
          polls++;
          return json(200, polls < 2 ? { state: 'RUNNING' } : { task_id: 'a/b c', state: 'BLOCKED', error: 'no tool' });
        }
        return json(404, {});
      };
      const finished = firstValueFrom(bridge.onPayload('task_finished'));
      await expectAsync(bridge.sendRpcAsync('start_task', { instruction: 'pay rent', skill_id: 'x' })).toBeResolvedTo({ task_id: 'a/b c', status: 'QUEUED' });
      await expectAsync(finished).toBeResolvedTo({ task_id: 'a/b c', state: 'FAILED', error: 'no tool' });
      expect(polls).toBe(2);

      other = (url, init) => {
        expect(JSON.parse(String(init?.body)).session_id).toBe('S1');
        return json(500, { error: 'engine busy' });
      };
      await expectAsync(bridge.sendRpcAsync('start_task', { instruction: 'again' })).toBeRejectedWithError('engine busy');
    });

    it('publishes task_blocked for a task that waits for input', async () => {
      other = (url) =>
        url === '/api/tasks' ? json(200, { task_id: 't', state: 'RUNNING' }) : json(200, { task_id: 't', state: 'WAITING_FOR_INPUT', error: '' });
      const blocked = firstValueFrom(bridge.onPayload('task_blocked'));
      await bridge.sendRpcAsync('start_task', { instruction: 'do it' });
      await expectAsync(blocked).toBeResolvedTo({
        task_id: 't',
        explanation: 'Task is waiting for your input.',
        user_guidance: 'Task is waiting for your input.',
      });
    });

    it('turns a failed poll into a failed task', async () => {
      other = (url) => (url === '/api/tasks' ? json(200, { task_id: 't', state: 'RUNNING' }) : new Response('<html>', { status: 200 }));
      const finished = firstValueFrom(bridge.onPayload('task_finished'));
      await bridge.sendRpcAsync('start_task', { instruction: 'do it' });
      const payload = await finished;
      expect(payload.state).toBe('FAILED');
      expect(payload.error).toMatch(/^SyntaxError: /);
    });

    it('reports an unreachable engine, and stays disconnected until a new probe succeeds', async () => {
      bridge.connect();
      await until(() => bridge.connected());
      let engineUp = false;
      other = (url) => {
        if (url === '/api/tasks') return Promise.reject(new TypeError('Failed to fetch'));
        return new Response('', { status: engineUp ? 200 : 503 });
      };
      await expectAsync(bridge.sendRpcAsync('start_task', { instruction: 'do it' })).toBeRejectedWithError(
        'Wexo backend is not reachable. Reconnecting…',
      );
      expect(bridge.status()).toBe('disconnected');
      await until(() => requests.filter((r) => r.url === '/api/health').length >= 2);
      expect(bridge.status()).toBe('disconnected');
      engineUp = true;
      await until(() => bridge.connected());
    });

    it('cancels a task, and answers an empty cancel at once', async () => {
      await expectAsync(bridge.sendRpcAsync('stop_task', {})).toBeResolvedTo({ ok: true });
      expect(requests).toEqual([]);

      other = (url, init) => {
        if (url === '/api/tasks') return json(200, { task_id: 't1', state: 'RUNNING' });
        if (url === '/api/tasks/t1/cancel') {
          expect(init?.method).toBe('POST');
          return json(200, {});
        }
        return json(200, { state: 'RUNNING' });
      };
      await bridge.sendRpcAsync('start_task', { instruction: 'long job' });
      const finished = firstValueFrom(bridge.onPayload('task_finished'));
      await expectAsync(bridge.sendRpcAsync('kill_switch', {})).toBeResolvedTo({ ok: true });
      await expectAsync(finished).toBeResolvedTo({ task_id: 't1', state: 'FAILED', error: 'Task cancelled' });
    });
  });
  describe('time-outs', () => {
    /** Answers `get_log_dir` only when the test says so. */
    function slowLogDir(): () => void {
      let release!: () => void;
      native['get_log_dir'] = () => new Promise<Response>((resolve) => (release = () => resolve(json(200, { path: '/logs' }))));
      return () => release();
    }

    /** Lets every timer due within `ms` fire and the promises after them run. */
    async function elapse(ms: number): Promise<void> {
      jasmine.clock().tick(ms);
      for (let turn = 0; turn < 10; turn++) await Promise.resolve();
    }

    beforeEach(() => jasmine.clock().install());
    afterEach(() => jasmine.clock().uninstall());

    it('sendRpcAsync applies none: a command slower than its time-out settles with its result', async () => {
      const answer = slowLogDir();
      const pending = bridge.sendRpcAsync('get_log_dir', {}, 5_000);
      let settled = false;
      pending.then(() => (settled = true), () => (settled = true));
      await elapse(20_000);
      expect(settled).toBeFalse();
      answer();
      await expectAsync(pending).toBeResolvedTo({ path: '/logs' });
    });

    it('sendRpc applies none: the late result is published with its request id', async () => {
      const answer = slowLogDir();
      const responses: RpcResponse[] = [];
      bridge.onPayload('rpc_response').subscribe((r) => responses.push(r));
      const first = firstValueFrom(bridge.onPayload('rpc_response'));
      const id = bridge.sendRpc('get_log_dir', {}, 1_000);
      await elapse(20_000);
      expect(responses).toEqual([]);
      answer();
      await first;
      expect(responses).toEqual([{ id, result: { path: '/logs' } }]);
    });
  });
});
