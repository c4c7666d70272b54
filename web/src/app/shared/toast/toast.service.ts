import { Injectable, signal } from '@angular/core';

export type ToastKind = 'success' | 'error' | 'info' | 'warning';

/** One notification of the toast host. */
export interface Toast {
  id: number;
  kind: ToastKind;
  message: string;
  /** Milliseconds until it goes by itself; 0 keeps it until dismissed. */
  duration: number;
}

export const DEFAULT_TOAST_MS = 4_000;
export const DEFAULT_ERROR_TOAST_MS = 6_000;

/**
 * The page's short notifications. Toasts are listed in the order they were
 * shown, with no limit on how many; each leaves when its duration ends, when
 * it is dismissed, or at `clear()`.
 */
@Injectable({ providedIn: 'root' })
export class ToastService {
  private readonly list = signal<readonly Toast[]>([]);
  private lastId = 0;

  /** The toasts on screen, oldest first. */
  readonly toasts = this.list.asReadonly();

  /** Shows a toast and answers its id; a duration above 0 removes it after that many ms. */
  show(message: string, kind: ToastKind = 'info', duration = DEFAULT_TOAST_MS): number {
    const toast: Toast = { id: ++this.lastId, kind, message, duration };
    this.list.update((toasts) => [...toasts, toast]);
    // A toast dismissed earlier is simply not found when its timer fires.
    if (duration > 0) setTimeout(() => this.dismiss(toast.id), duration);
    return toast.id;
  }

  success(message: string, duration = DEFAULT_TOAST_MS): number {
    return this.show(message, 'success', duration);
  }

  info(message: string, duration = DEFAULT_TOAST_MS): number {
    return this.show(message, 'info', duration);
  }

  warning(message: string, duration = DEFAULT_TOAST_MS): number {
    return this.show(message, 'warning', duration);
  }

  error(message: string, duration = DEFAULT_ERROR_TOAST_MS): number {
    return this.show(message, 'error', duration);
  }

  /** Removes the toast with this id; nothing happens when it is gone already. */
  dismiss(id: number): void {
    this.list.update((toasts) => (toasts.some((t) => t.id === id) ? toasts.filter((t) => t.id !== id) : toasts));
  }

  /** Removes every toast. */
  clear(): void {
    this.list.set([]);
  }
}
