/**
 * Long work cut into short tasks, so that the page answers a scroll or a key
 * and draws between them instead of freezing until the work is done.
 */

/** How long a slice waits for a frame where none comes (a hidden page draws none). */
const FRAME_WAIT_MS = 50;

/**
 * Resolves in a task of its own once the browser has drawn its next frame.
 * Slices that only gave way to other tasks ran back to back for 100 ms and
 * more before the browser drew, so a list scrolled in jumps meanwhile.
 */
export function afterNextFrame(): Promise<void> {
  return new Promise((resolve) => {
    let done = false;
    const finish = () => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      resolve();
    };
    const timer = setTimeout(finish, FRAME_WAIT_MS);
    // The frame callback runs before the frame is drawn; the task after it, once it is.
    requestAnimationFrame(() => setTimeout(finish));
  });
}

/**
 * Resolves in a task of its own once the browser has drawn its next frame,
 * however long a busy page takes to draw it: what is to follow a screen's
 * paint does not go out before it, as it could after `afterNextFrame`'s
 * wait for a frame that did not come in time. A hidden page draws no frame:
 * there it resolves at once when hidden from the start, else once shown.
 */
export function afterFrameDrawn(): Promise<void> {
  if (document.visibilityState === 'hidden') return Promise.resolve();
  return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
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
  const done = await forEachInSlices(
    items,
    (item, index) => {
      const made = make(item, index);
      if (made !== undefined) out.push(made);
    },
    sliceMs,
    stale,
  );
  return done ? out : null;
}

/**
 * `visit` of each item, in order, in tasks of about `sliceMs` each, the
 * browser drawing a frame between them. Answers false, as soon as it sees
 * it, when `stale()` turns true; true once every item was visited.
 */
export async function forEachInSlices<T>(
  items: readonly T[],
  visit: (item: T, index: number) => void,
  sliceMs: number,
  stale: () => boolean = () => false,
): Promise<boolean> {
  let at = 0;
  while (at < items.length) {
    const end = performance.now() + sliceMs;
    // The clock is read every 256 items: reading it for each would cost as much as a cheap item.
    do {
      visit(items[at], at);
      at++;
    } while (at < items.length && (at % 256 !== 0 || performance.now() < end));
    if (at < items.length) {
      await afterNextFrame();
      if (stale()) return false;
    }
  }
  return true;
}

/** Runs `task` when the page is next idle, and after `timeoutMs` at the latest. */
export function whenIdle(task: () => void, timeoutMs = 1_000): void {
  if (typeof requestIdleCallback === 'function') requestIdleCallback(() => task(), { timeout: timeoutMs });
  else setTimeout(task);
}
