/**
 * A large JSON answer read in chunks: the long array that makes it large (the
 * dashboards' transactions) is found in the reply's bytes off the main thread
 * and cut between its elements, so that the page parses it a chunk per task
 * instead of in one task that freezes the screen.
 */
import { afterNextFrame } from '../scheduling/slices';

/** Where the array of one top-level member lies in a reply's bytes, cut between elements. */
export interface ArrayChunks {
  /** The member's name. */
  key: string;
  /** The offset of the array's "[". */
  open: number;
  /** The offset of the array's "]". */
  close: number;
  /** Byte ranges [start, end) of whole elements, in order, without the commas between chunks. */
  chunks: [number, number][];
}

const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const COLON = 0x3a;
const COMMA = 0x2c;
const OPEN_BRACE = 0x7b;
const CLOSE_BRACE = 0x7d;
const OPEN_BRACKET = 0x5b;
const CLOSE_BRACKET = 0x5d;

function isSpace(byte: number): boolean {
  return byte === 0x20 || byte === 0x0a || byte === 0x0d || byte === 0x09;
}

function sameBytes(bytes: Uint8Array, start: number, end: number, want: Uint8Array): boolean {
  if (end - start !== want.length) return false;
  for (let i = 0; i < want.length; i++) if (bytes[start + i] !== want[i]) return false;
  return true;
}

/**
 * The array under `key` in the JSON object `bytes`, cut into chunks of at
 * least `chunkBytes` each (the last may be shorter). Null when the bytes are
 * no object with such an array member; the caller then parses them whole, so
 * that malformed text meets the parser's own error.
 */
export function findArrayChunks(bytes: Uint8Array, key: string, chunkBytes: number): ArrayChunks | null {
  const name = new TextEncoder().encode(key);
  let depth = 0;
  let inString = false;
  let stringStart = 0;
  // The last string closed at the object's own level, when a ":" may follow it.
  let lastKey: [number, number] | null = null;
  let open = -1;
  let chunkStart = 0;
  const chunks: [number, number][] = [];
  let i = 0;
  while (i < bytes.length && isSpace(bytes[i])) i++;
  if (bytes[i] !== OPEN_BRACE) return null;
  for (; i < bytes.length; i++) {
    const byte = bytes[i];
    if (inString) {
      if (byte === BACKSLASH) i++;
      else if (byte === QUOTE) {
        inString = false;
        if (depth === 1) lastKey = [stringStart, i];
      }
      continue;
    }
    switch (byte) {
      case QUOTE:
        inString = true;
        stringStart = i + 1;
        break;
      case COLON:
        if (depth === 1 && lastKey && sameBytes(bytes, lastKey[0], lastKey[1], name)) {
          let at = i + 1;
          while (at < bytes.length && isSpace(bytes[at])) at++;
          if (bytes[at] !== OPEN_BRACKET) return null;
          open = at;
          chunkStart = at + 1;
          depth = 2;
          i = at;
        }
        lastKey = null;
        break;
      case OPEN_BRACE:
      case OPEN_BRACKET:
        depth++;
        break;
      case CLOSE_BRACE:
      case CLOSE_BRACKET:
        depth--;
        if (open >= 0 && depth === 1) {
          if (bytes[i] !== CLOSE_BRACKET) return null;
          let last = i;
          while (last > chunkStart && isSpace(bytes[last - 1])) last--;
          if (last > chunkStart) chunks.push([chunkStart, last]);
          return { key, open, close: i, chunks };
        }
        break;
      case COMMA:
        if (open >= 0 && depth === 2 && i - chunkStart >= chunkBytes) {
          chunks.push([chunkStart, i]);
          chunkStart = i + 1;
        }
        break;
    }
  }
  return null;
}

/**
 * The JSON object in `bytes`, its `found` array parsed a chunk per task.
 * Throws the parser's error when a chunk or the rest is not JSON.
 */
export async function parseInChunks(bytes: Uint8Array, found: ArrayChunks): Promise<unknown> {
  const decoder = new TextDecoder();
  // The object without the array's elements, then each chunk as an array of its own.
  const rest = decoder.decode(bytes.subarray(0, found.open + 1)) + decoder.decode(bytes.subarray(found.close));
  const value = JSON.parse(rest) as Record<string, unknown>;
  const array = value[found.key] as unknown[];
  for (const [start, end] of found.chunks) {
    await afterNextFrame();
    const elements = JSON.parse(`[${decoder.decode(bytes.subarray(start, end))}]`) as unknown[];
    for (const element of elements) array.push(element);
  }
  return value;
}
