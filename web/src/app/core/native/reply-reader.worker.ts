/**
 * The worker that reads command replies for the page's transport. A reply of
 * many megabytes (the dashboards' full transaction list) reaches the page in
 * hundreds of pieces; read here, none of them holds the page's main thread,
 * which gets the finished bytes without a copy.
 *
 * Message in: `{ id, body }`, a command's JSON body. Message out: `{ id, reply }`
 * with the whole reply, or `{ id, error }` when the host could not be reached.
 */
import { HostReply, describe, fetchReply } from './host-reply';

/** A request of the page to the worker. */
export interface ReadRequest {
  id: number;
  body: string;
}

/** The worker's answer to one request. */
export interface ReadResult {
  id: number;
  reply?: HostReply;
  error?: string;
}

addEventListener('message', (event: MessageEvent<ReadRequest>) => void read(event.data));

async function read({ id, body }: ReadRequest): Promise<void> {
  let result: ReadResult;
  try {
    result = { id, reply: await fetchReply(body) };
  } catch (err) {
    result = { id, error: describe(err) };
  }
  postMessage(result, { transfer: result.reply ? [result.reply.body] : [] });
}
