/**
 * One command's request and the host's reply as it came, shared by the page's
 * transport and the worker that reads large answers for it.
 */

import type { ArrayChunks } from './json-array-chunks';

export const INVOKE_PATH = '/__ipc/invoke';

/** The request that sends one command (its JSON body already written) with the page's session cookie. */
export function invokeRequest(body: string): RequestInit {
  return {
    method: 'POST',
    credentials: 'same-origin',
    cache: 'no-store',
    headers: { 'Content-Type': 'application/json' },
    body,
  };
}

/** The host's reply to one command, its body read in full. */
export interface HostReply {
  status: number;
  statusText: string;
  /** The Content-Type header; empty when the host sent none. */
  contentType: string;
  body: ArrayBuffer;
  /** Where the body's long array lies, cut into chunks, when the reader was asked to find it and did. */
  chunks?: ArrayChunks;
}

/** Sends one command and reads its whole reply. Rejects when the host cannot be reached or the body breaks off. */
export async function fetchReply(body: string): Promise<HostReply> {
  const response = await fetch(INVOKE_PATH, invokeRequest(body));
  return {
    status: response.status,
    statusText: response.statusText,
    contentType: response.headers.get('Content-Type') ?? '',
    body: await response.arrayBuffer(),
  };
}

export function describe(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}
