/**
 * The worker that reads command replies for the page's transport. A reply of
 * many megabytes (the dashboards' full transaction list) reaches the page in
 * hundreds of pieces; read here, none of them holds the page's main thread,
 * which gets the finished bytes without a copy.
 *
 * Message in: `{ id, body, pieces? }`, a command's JSON body and, for an answer
 * with one long array, which member that is. Message out: `{ id, reply }` with
 * the whole reply (and where that array's pieces lie), or `{ id, error }` when
 * the host could not be reached.
 */
import { HostReply, describe, fetchReply } from './host-reply';
import { findArrayPieces } from './json-pieces';

/** Which top-level array of an answer to cut into pieces, and about how many bytes each. */
export interface PiecesWanted {
  key: string;
  pieceBytes: number;
}

/** A request of the page to the worker. */
export interface ReadRequest {
  id: number;
  body: string;
  pieces?: PiecesWanted;
}

/** The worker's answer to one request. */
export interface ReadResult {
  id: number;
  reply?: HostReply;
  error?: string;
}

addEventListener('message', (event: MessageEvent<ReadRequest>) => void read(event.data));

async function read({ id, body, pieces }: ReadRequest): Promise<void> {
  let result: ReadResult;
  try {
    const reply = await fetchReply(body);
    if (pieces && reply.status === 200 && reply.contentType.startsWith('application/json')) {
      reply.pieces = findArrayPieces(new Uint8Array(reply.body), pieces.key, pieces.pieceBytes) ?? undefined;
    }
    result = { id, reply };
  } catch (err) {
    result = { id, error: describe(err) };
  }
  postMessage(result, { transfer: result.reply ? [result.reply.body] : [] });
}
