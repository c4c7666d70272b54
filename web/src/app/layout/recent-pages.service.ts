import { Injectable, inject, signal } from '@angular/core';
import { takeUntilDestroyed } from '@angular/core/rxjs-interop';
import { EMPTY, catchError, from, switchMap } from 'rxjs';

import { BridgeService } from '../core/native/bridge.service';
import { DesktopService } from '../core/native/desktop.service';
import { RecentPage, recentPagesFrom } from './recent-pages';

/** How many history rows are read to find the recent pages. */
const HISTORY_LIMIT = 50;

/**
 * The instructions that the sidebar offers again. The list starts empty and
 * is read from the task history each time an agent task finishes; the answer
 * to the latest finish wins. A failed read keeps the list as it was.
 */
@Injectable({ providedIn: 'root' })
export class RecentPagesService {
  private readonly desktop = inject(DesktopService);
  private readonly list = signal<readonly RecentPage[]>([]);

  readonly pages = this.list.asReadonly();

  constructor() {
    inject(BridgeService)
      .on('task_finished')
      .pipe(
        switchMap(() =>
          from(this.desktop.invoke('get_task_history', { limit: HISTORY_LIMIT })).pipe(
            catchError((err: unknown) => {
              console.warn('[Sidebar] could not read the task history:', err);
              return EMPTY;
            }),
          ),
        ),
        takeUntilDestroyed(),
      )
      .subscribe((answer) => {
        if (Array.isArray(answer?.tasks)) this.list.set(recentPagesFrom(answer.tasks));
        else console.warn('[Sidebar] the task history answer has no task list');
      });
  }
}
