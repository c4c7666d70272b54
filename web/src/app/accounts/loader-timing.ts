/**
 * Keeps a loader on screen for at least `minimumMs` once shown, so that a
 * fast answer does not flash it: an earlier hide waits for the rest of that
 * time (one pending hide at a time), and showing again cancels it.
 */
export class MinimumShowTime {
  private shownAt = 0;
  private shown = false;
  private pendingHide: ReturnType<typeof setTimeout> | undefined;

  constructor(
    private readonly setShown: (shown: boolean) => void,
    private readonly minimumMs = 500,
    private readonly now: () => number = () => Date.now(),
  ) {}

  show(): void {
    this.cancel();
    if (!this.shown) this.shownAt = this.now();
    this.shown = true;
    this.setShown(true);
  }

  hide(): void {
    if (!this.shown || this.pendingHide !== undefined) return;
    const left = this.minimumMs - (this.now() - this.shownAt);
    if (left <= 0) {
      this.finish();
      return;
    }
    this.pendingHide = setTimeout(() => {
      this.pendingHide = undefined;
      this.finish();
    }, left);
  }

  /** Drops a pending hide; called when the screen goes. */
  cancel(): void {
    if (this.pendingHide !== undefined) clearTimeout(this.pendingHide);
    this.pendingHide = undefined;
  }

  private finish(): void {
    this.shown = false;
    this.setShown(false);
  }
}
