import { Subscription } from 'rxjs';

import { RequestArgs, RequestName } from './bridge-requests';
import { BridgeService } from './bridge.service';

/** How one `sendRpc` request ended, as far as its caller waited. */
export type RpcOutcome = { kind: 'answer'; result: unknown } | { kind: 'refused'; error: string } | { kind: 'unanswered' };

/**
 * Sends one request through `sendRpc` and resolves with the "rpc_response"
 * that carries its id: the answer, or the refusal's text. When `waitMs` is
 * given and no response has come by then, it resolves `unanswered` and
 * drops the late response. Never rejects.
 */
export function rpcAnswer<K extends RequestName>(
  bridge: BridgeService,
  cmd: K,
  args: RequestArgs<K>,
  waitMs?: number,
): Promise<RpcOutcome> {
  return new Promise((resolve) => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const subscription = new Subscription();
    const settle = (outcome: RpcOutcome) => {
      clearTimeout(timer);
      subscription.unsubscribe();
      resolve(outcome);
    };
    // The response is published after a later turn of the event loop, so
    // subscribing once the id is known misses nothing.
    const id = bridge.sendRpc(cmd, args);
    subscription.add(
      bridge.onPayload('rpc_response').subscribe((response) => {
        if (response.id !== id) return;
        settle(response.error !== undefined ? { kind: 'refused', error: response.error } : { kind: 'answer', result: response.result });
      }),
    );
    if (waitMs !== undefined) timer = setTimeout(() => settle({ kind: 'unanswered' }), waitMs);
  });
}

/** The answer as an object whose fields can be read; anything else gives an empty one. */
export function answerFields(result: unknown): Record<string, unknown> {
  return typeof result === 'object' && result !== null && !Array.isArray(result) ? (result as Record<string, unknown>) : {};
}
