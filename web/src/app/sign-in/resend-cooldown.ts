import { signal } from '@angular/core';

/** Seconds before another code may be asked for. */
export const RESEND_COOLDOWN_SECONDS = 60;
/** How long "A new code is on its way." shows after a resend. */
export const RESEND_FLASH_MS = 2_500;

/**
 * The "Resend code" cooldown of the code screens: `resendIn` counts down
 * once a second to 0 after `start()`, and `resend()` asks for a new code only
 * once it has reached 0. The owner calls `dispose()` when its screen goes,
 * which ends both timers.
 */
export class ResendCooldown {
  readonly resendIn = signal(0);
  readonly resendFlash = signal(false);
  private ticker: ReturnType<typeof setInterval> | undefined;
  private flashTimer: ReturnType<typeof setTimeout> | undefined;

  /** Restarts the countdown at 60 seconds. */
  start(): void {
    this.stop();
    this.resendIn.set(RESEND_COOLDOWN_SECONDS);
    this.ticker = setInterval(() => {
      this.resendIn.update((left) => Math.max(0, left - 1));
      if (this.resendIn() === 0) this.stop();
    }, 1_000);
  }

  /** Ends the countdown where it stands. */
  stop(): void {
    clearInterval(this.ticker);
    this.ticker = undefined;
  }

  /**
   * Does nothing while the countdown runs. Otherwise runs `send`; when it
   * succeeds, shows the note for 2.5 seconds and restarts the countdown.
   * A failure changes nothing here: the caller's service has already shown it.
   */
  async resend(send: () => Promise<unknown>): Promise<void> {
    if (this.resendIn() > 0) return;
    try {
      await send();
    } catch {
      return;
    }
    this.showFlash();
    this.start();
  }

  dispose(): void {
    this.stop();
    clearTimeout(this.flashTimer);
  }

  private showFlash(): void {
    clearTimeout(this.flashTimer);
    this.resendFlash.set(true);
    this.flashTimer = setTimeout(() => this.resendFlash.set(false), RESEND_FLASH_MS);
  }
}
