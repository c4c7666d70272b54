/**
 * The worker that reads command replies for the page's transport. A reply of
 * many megabytes (the dashboards' full transaction list) reaches the page in
 * hundreds of chunks; read here, none of them holds the page's main thread,
 * which gets the finished bytes without a copy.
 *
 * Message in: `{ id, body, chunks? }`, a command's JSON body and, for an answer
 * with one long array, which member that is. Message out: `{ id, reply }` with
 * the whole reply (and where that array's chunks lie), or `{ id, error }` when
 * the host could not be reached.
 */
import { HostReply, describe, fetchReply } from './host-reply';
import { findArrayChunks } from './json-array-chunks';

/** Which top-level array of an answer to cut into chunks, and about how many bytes each. */
export interface ChunksWanted {
  key: string;
  chunkBytes: number;
}

/** A request of the page to the worker. */
export interface ReadRequest {
  id: number;
  body: string;
  chunks?: ChunksWanted;
}

/** The worker's answer to one request. */
export interface ReadResult {
  id: number;
  reply?: HostReply;
  error?: string;
}

addEventListener('message', (event: MessageEvent<ReadRequest>) => void read(event.data));

async function read({ id, body, chunks }: ReadRequest): Promise<void> {
  let result: ReadResult;
  try {
    const reply = await fetchReply(body);
    if (chunks && reply.status === 200 && reply.contentType.startsWith('application/json')) {
      reply.chunks = findArrayChunks(new Uint8Array(reply.body), chunks.key, chunks.chunkBytes) ?? undefined;
    }
    result = { id, reply };
  } catch (err) {
    result = { id, error: describe(err) };
  }
  postMessage(result, { transfer: result.reply ? [result.reply.body] : [] });
}
