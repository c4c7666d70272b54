import { HostReply, fetchReply } from './host-reply';
import type { ChunksWanted, ReadRequest, ReadResult } from './reply-reader.worker';

/**
 * Reads command replies on a worker thread (`reply-reader.worker.ts`), each
 * matched to its request by id. Where no worker can be had, or the worker's
 * script fails, the replies are read on the page instead: the requests that
 * were waiting for the worker are sent again there, so none is lost.
 */
export class ReplyReader {
  /** The worker; null once it has failed or could not be made. */
  private worker: Worker | null | undefined;
  private readonly waiting = new Map<number, { body: string; resolve: (reply: HostReply) => void; reject: (err: unknown) => void }>();
  private nextId = 1;

  /** `makeWorker` answers a new worker, or throws where there is none. */
  constructor(private readonly makeWorker: () => Worker) {}

  /**
   * The whole reply to the command `body`; with `chunks`, the worker also finds
   * that array of the answer and cuts it (a reply read on the page comes
   * without). Rejects when the host cannot be reached.
   */
  read(body: string, chunks?: ChunksWanted): Promise<HostReply> {
    const worker = this.ensureWorker();
    if (!worker) return fetchReply(body);
    const id = this.nextId++;
    return new Promise<HostReply>((resolve, reject) => {
      this.waiting.set(id, { body, resolve, reject });
      worker.postMessage({ id, body, chunks } satisfies ReadRequest);
    });
  }

  private ensureWorker(): Worker | null {
    if (this.worker !== undefined) return this.worker;
    try {
      const worker = this.makeWorker();
      worker.addEventListener('message', (event: MessageEvent<ReadResult>) => this.settle(event.data));
      worker.addEventListener('error', (event) => this.workerFailed(worker, event));
      this.worker = worker;
    } catch (err) {
      console.warn('[Bridge] replies are read on the page: no worker', err);
      this.worker = null;
    }
    return this.worker;
  }

  private settle(result: ReadResult): void {
    const request = this.waiting.get(result.id);
    if (!request) return;
    this.waiting.delete(result.id);
    if (result.reply) request.resolve(result.reply);
    else request.reject(result.error ?? 'the worker gave no reply');
  }

  private workerFailed(worker: Worker, event: Event): void {
    console.warn('[Bridge] the reply worker failed; replies are read on the page from now on', event);
    worker.terminate();
    this.worker = null;
    const requests = [...this.waiting.values()];
    this.waiting.clear();
    for (const request of requests) fetchReply(request.body).then(request.resolve, request.reject);
  }
}
