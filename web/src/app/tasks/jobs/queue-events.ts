import { DestroyRef, inject } from '@angular/core';

import { DesktopService } from '../../core/native/desktop.service';

/**
 * Calls `reload` on each "task_queue_updated" event until the calling screen
 * is destroyed; a listener that is set up after that is ended at once.
 */
export function onTaskQueueUpdated(reload: () => void): void {
  const desktop = inject(DesktopService);
  let destroyed = false;
  let unlisten: (() => void) | undefined;
  inject(DestroyRef).onDestroy(() => {
    destroyed = true;
    unlisten?.();
  });
  desktop.listen('task_queue_updated', () => reload()).then(
    (stop) => (destroyed ? stop() : (unlisten = stop)),
    () => undefined, // Without the event the screens load on connection and on "Refresh".
  );
}
