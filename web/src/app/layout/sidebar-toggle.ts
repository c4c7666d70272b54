import { SidebarService } from './sidebar.service';
import { WIDE_WINDOW_MIN_PX } from './viewport';

/**
 * What the sidebar's toggle does at a window width: on a wide window it
 * expands or collapses the sidebar; on a narrower one it opens or closes the
 * sidebar over the content, leaving the wide windows' choice unchanged.
 */
export function toggleSidebar(sidebar: SidebarService, viewportWidth: number): void {
  if (viewportWidth >= WIDE_WINDOW_MIN_PX) sidebar.toggleExpanded();
  else sidebar.toggleMobileOpen();
}
