import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { RouterOutlet } from '@angular/router';

import { ToastHost } from '../shared/toast/toast-host';
import { Backdrop } from './backdrop/backdrop';
import { Sidebar } from './sidebar/sidebar';
import { SidebarToggleButton } from './sidebar-toggle-button';
import { SidebarService } from './sidebar.service';

/**
 * The frame of every signed-in screen: the sidebar with its backdrop, the
 * routed screen in the main column, and the toast host. On wide windows the
 * main column sits beside the sidebar; on narrow ones the sidebar is hidden
 * and opens over the content, so the main column starts with a strip that
 * holds a toggle of its own.
 */
@Component({
  selector: 'app-layout',
  imports: [RouterOutlet, Sidebar, Backdrop, ToastHost, SidebarToggleButton],
  templateUrl: './layout.html',
  styleUrl: './layout.css',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class Layout {
  protected readonly expanded = toSignal(inject(SidebarService).isExpanded$, { requireSync: true });
}
