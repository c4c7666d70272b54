import { InjectionToken } from '@angular/core';

/** Windows at least this wide show the sidebar beside the content. */
export const WIDE_WINDOW_MIN_PX = 1280;

/**
 * Reads the window's current width in CSS pixels. A token, so that tests can
 * answer a width of their own instead of the test browser's.
 */
export const VIEWPORT_WIDTH = new InjectionToken<() => number>('VIEWPORT_WIDTH', {
  providedIn: 'root',
  factory: () => () => window.innerWidth,
});
