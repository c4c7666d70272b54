/**
 * Long work cut into short tasks, so that the page answers a scroll or a key
 * between them instead of freezing until the work is done.
 */

/** Resolves in a task of its own, after whatever input and drawing the browser has waiting. */
export function nextTask(): Promise<void> {
  return new Promise((resolve) => {
    // A message's task is not held back the way a nested zero-delay timer is.
    if (typeof MessageChannel !== 'function') {
      setTimeout(resolve);
      return;
    }
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

/**
 * `make` of each item, in order, made in tasks of about `sliceMs` each; an
 * item that `make` answers undefined for is left out. Answers null, as soon as
 * it sees it, when `stale()` turns true: a newer list has replaced the one
 * being made.
 */
export async function mapInSlices<T, R>(
  items: readonly T[],
  make: (item: T, index: number) => R | undefined,
  sliceMs: number,
  stale: () => boolean = () => false,
): Promise<R[] | null> {
  const out: R[] = [];
  let at = 0;
  while (at < items.length) {
    const end = performance.now() + sliceMs;
    do {
      const made = make(items[at], at);
      if (made !== undefined) out.push(made);
      at++;
    } while (at < items.length && (at % 256 !== 0 || performance.now() < end));
    if (at < items.length) {
      await nextTask();
      if (stale()) return null;
    }
  }
  return out;
}

/** Runs `task` when the page is next idle, and after `timeoutMs` at the latest. */
export function whenIdle(task: () => void, timeoutMs = 1_000): void {
  if (typeof requestIdleCallback === 'function') requestIdleCallback(() => task(), { timeout: timeoutMs });
  else setTimeout(task);
}
