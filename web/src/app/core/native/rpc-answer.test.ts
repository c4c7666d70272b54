import { TestBed } from '@angular/core/testing';

import { json } from '../../testing/fake-host';
import { BridgeService } from './bridge.service';
import { answerFields, rpcAnswer } from './rpc-answer';

describe('rpcAnswer', () => {
  let bridge: BridgeService;
  let replies: Record<string, () => Response | Promise<Response>>;

  beforeEach(() => {
    replies = {};
    spyOn(window, 'fetch').and.callFake(async (_input: RequestInfo | URL, init?: RequestInit) => {
      const { cmd } = JSON.parse(String(init?.body)) as { cmd: string };
      return replies[cmd] ? replies[cmd]() : json(400, `Command ${cmd} not found`);
    });
    TestBed.configureTestingModule({});
    bridge = TestBed.inject(BridgeService);
  });

  it('resolves with the answer of its own request only', async () => {
    replies['job_list'] = () => json(200, { scheduled: [] });
    replies['webhook_list'] = () => json(200, { webhooks: [1] });
    const [jobs, hooks] = await Promise.all([rpcAnswer(bridge, 'job_list', {}), rpcAnswer(bridge, 'webhook_list', {})]);
    expect(jobs).toEqual({ kind: 'answer', result: { scheduled: [] } });
    expect(hooks).toEqual({ kind: 'answer', result: { webhooks: [1] } });
  });

  it('resolves with the refusal text of the host', async () => {
    expect(await rpcAnswer(bridge, 'job_toggle', { id: 'a', enabled: false })).toEqual({
      kind: 'refused',
      error: 'Command job_toggle not found',
    });
  });

  it('stops waiting after the given time', async () => {
    replies['job_get'] = () => new Promise<Response>((resolve) => setTimeout(() => resolve(json(200, {})), 200));
    expect(await rpcAnswer(bridge, 'job_get', { id: 'a' }, 20)).toEqual({ kind: 'unanswered' });
  });

  it('reads only objects as answers with fields', () => {
    expect(answerFields({ a: 1 })).toEqual({ a: 1 });
    for (const value of [null, undefined, 3, 'x', [1]]) expect(answerFields(value)).withContext(String(value)).toEqual({});
  });
});
