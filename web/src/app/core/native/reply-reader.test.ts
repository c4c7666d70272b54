import { HostReply } from './host-reply';
import { ReplyReader } from './reply-reader';
import type { ReadRequest, ReadResult } from './reply-reader.worker';

/** A stand-in for the reply worker that the tests answer by hand. */
class FakeWorker extends EventTarget {
  readonly requests: ReadRequest[] = [];
  terminated = false;

  postMessage(request: ReadRequest): void {
    this.requests.push(request);
  }

  terminate(): void {
    this.terminated = true;
  }

  answer(result: ReadResult): void {
    this.dispatchEvent(new MessageEvent('message', { data: result }));
  }

  fail(): void {
    this.dispatchEvent(new Event('error'));
  }
}

function reply(text: string, status = 200): HostReply {
  return { status, statusText: '', contentType: 'application/json', body: new TextEncoder().encode(text).buffer };
}

const text = (value: HostReply) => new TextDecoder().decode(value.body);

describe('ReplyReader', () => {
  let worker: FakeWorker;
  let reader: ReplyReader;
  let pageBodies: string[];

  beforeEach(() => {
    worker = new FakeWorker();
    reader = new ReplyReader(() => worker as unknown as Worker);
    pageBodies = [];
    spyOn(window, 'fetch').and.callFake(async (_url: RequestInfo | URL, init?: RequestInit) => {
      pageBodies.push(String(init?.body));
      return new Response('"read on the page"', { status: 200, headers: { 'Content-Type': 'application/json' } });
    });
    spyOn(console, 'warn');
  });

  it('gives each request the reply with its own id, whatever their order', async () => {
    const first = reader.read('{"cmd":"a"}');
    const second = reader.read('{"cmd":"b"}');
    expect(worker.requests.map((r) => r.body)).toEqual(['{"cmd":"a"}', '{"cmd":"b"}']);
    const [a, b] = worker.requests;
    worker.answer({ id: b.id, reply: reply('"for b"') });
    worker.answer({ id: a.id, reply: reply('"for a"') });
    expect(text(await second)).toBe('"for b"');
    expect(text(await first)).toBe('"for a"');
    expect(window.fetch).not.toHaveBeenCalled();
  });

  it('rejects with the text of a request the worker could not send, and ignores an unknown id', async () => {
    const pending = reader.read('{"cmd":"a"}');
    worker.answer({ id: 999, reply: reply('"stray"') });
    worker.answer({ id: worker.requests[0].id, error: 'Failed to fetch' });
    await expectAsync(pending).toBeRejectedWith('Failed to fetch');
  });

  it('sends the waiting requests again on the page when the worker fails, and reads there from then on', async () => {
    const waiting = reader.read('{"cmd":"a"}');
    worker.fail();
    expect(worker.terminated).toBeTrue();
    expect(text(await waiting)).toBe('"read on the page"');
    expect(text(await reader.read('{"cmd":"b"}'))).toBe('"read on the page"');
    expect(pageBodies).toEqual(['{"cmd":"a"}', '{"cmd":"b"}']);
    expect(worker.requests.length).toBe(1);
  });

  it('reads on the page where no worker can be made', async () => {
    const noWorker = new ReplyReader(() => {
      throw new Error('no workers here');
    });
    expect(text(await noWorker.read('{"cmd":"a"}'))).toBe('"read on the page"');
    expect(pageBodies).toEqual(['{"cmd":"a"}']);
  });
});
