import { ChangeDetectionStrategy, Component, input } from '@angular/core';
import { RouterLink } from '@angular/router';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { IconPipe } from '../icon/icon.pipe';

/** One screen of an area's side column. */
export interface SideNavItem {
  label: string;
  icon: string;
  path: string;
}

/**
 * The screens of an area's side column, each a link with its icon; the one
 * that `isActive` picks is marked as the current page. Collapsed, only the
 * icons show, each named by a tooltip.
 */
@Component({
  selector: 'app-side-nav-items',
  imports: [HugeiconsIconComponent, IconPipe, RouterLink],
  template: `
    <ul class="items" [class.collapsed]="collapsed()">
      @for (item of items(); track item.path) {
        @let active = isActive()(item.path);
        <li>
          <a
            class="item"
            [routerLink]="item.path"
            [class.active]="active"
            [attr.aria-current]="active ? 'page' : null"
            [attr.title]="collapsed() ? item.label : null"
            [attr.aria-label]="collapsed() ? item.label : null"
          >
            <hugeicons-icon [icon]="item.icon | icon" [size]="18" [strokeWidth]="1.75" />
            @if (!collapsed()) {
              <span class="label">{{ item.label }}</span>
            }
          </a>
        </li>
      }
    </ul>
  `,
  styleUrl: './side-nav-items.css',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SideNavItems {
  readonly items = input.required<readonly SideNavItem[]>();
  /** Whether the page shows the screen at `path`. */
  readonly isActive = input.required<(path: string) => boolean>();
  readonly collapsed = input(false);
}
