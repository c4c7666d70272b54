import { ChangeDetectionStrategy, Component, computed, inject } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { NavigationEnd, Router, RouterLink } from '@angular/router';
import { NgTemplateOutlet } from '@angular/common';
import { HugeiconsIconComponent } from '@hugeicons/angular';
import { filter, map } from 'rxjs';

import { IconPipe } from '../../shared/icon/icon.pipe';
import { isNavPathActive } from '../active-state';
import { NAV_ITEMS, SETTINGS_ITEM } from '../navigation';
import { RecentPage } from '../recent-pages';
import { RecentPagesService } from '../recent-pages.service';
import { SidebarToggleButton } from '../sidebar-toggle-button';
import { SidebarService } from '../sidebar.service';

/**
 * The fixed navigation column: the logo and the toggle, the links, the
 * recent pages and, apart at the foot, the settings link. Wide (290 px)
 * while expanded or open over the content, else a 90 px column of icons.
 */
@Component({
  selector: 'app-sidebar',
  imports: [RouterLink, NgTemplateOutlet, HugeiconsIconComponent, IconPipe, SidebarToggleButton],
  templateUrl: './sidebar.html',
  styleUrl: './sidebar.css',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class Sidebar {
  private readonly sidebar = inject(SidebarService);
  private readonly router = inject(Router);

  protected readonly items = NAV_ITEMS.filter((item) => !item.hidden);
  protected readonly settings = SETTINGS_ITEM;
  protected readonly recentPages = inject(RecentPagesService).pages;

  protected readonly expanded = toSignal(this.sidebar.isExpanded$, { requireSync: true });
  protected readonly mobileOpen = toSignal(this.sidebar.isMobileOpen$, { requireSync: true });
  protected readonly wide = computed(() => this.expanded() || this.mobileOpen());

  private readonly url = toSignal(
    this.router.events.pipe(
      filter((event): event is NavigationEnd => event instanceof NavigationEnd),
      map((event) => event.urlAfterRedirects),
    ),
    { initialValue: this.router.url },
  );

  protected isActive(path: string): boolean {
    return isNavPathActive(path, this.url());
  }

  /** A choice in the sidebar closes it when it lies open over the content. */
  protected closeMobile(): void {
    if (this.mobileOpen()) this.sidebar.setMobileOpen(false);
  }

  protected openRecent(page: RecentPage): void {
    this.closeMobile();
    void this.router.navigate(['/wexo-chat'], { queryParams: { rerun: page.instruction } });
  }
}
