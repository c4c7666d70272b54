import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { NavigationEnd, Router, RouterLink } from '@angular/router';
import { HugeiconsIconComponent } from '@hugeicons/angular';
import { filter, map } from 'rxjs';

import { IconPipe } from '../shared/icon/icon.pipe';

export interface SettingsNavEntry {
  id: string;
  label: string;
  icon: string;
  path: string;
  shown: boolean;
}

export interface SettingsNavGroup {
  /** "" for the entries above the first heading. */
  label: string;
  entries: readonly SettingsNavEntry[];
}

/** The settings' entries by group; hidden ones stay reachable by their addresses. */
export const SETTINGS_NAV: readonly SettingsNavGroup[] = [
  {
    label: '',
    entries: [
      { id: 'account', label: 'Account', icon: 'user', path: '/wexo-settings/account', shown: true },
      { id: 'llm', label: 'LLM Providers', icon: 'cpu', path: '/wexo-settings/llm', shown: true },
    ],
  },
  {
    label: 'Personal',
    entries: [
      { id: 'appearance', label: 'Appearance', icon: 'palette', path: '/wexo-settings/appearance', shown: false },
      { id: 'my-info', label: 'Identity & Data', icon: 'user', path: '/wexo-settings/my-info', shown: false },
    ],
  },
  {
    label: 'Security',
    entries: [
      { id: 'security', label: 'Passphrase', icon: 'lock', path: '/wexo-settings/security', shown: false },
      { id: 'relay', label: 'Device Pairing', icon: 'globe', path: '/wexo-settings/relay', shown: true },
      { id: 'firewall', label: 'Firewall', icon: 'shield', path: '/wexo-settings/firewall', shown: false },
    ],
  },
  {
    label: 'Help',
    entries: [{ id: 'help', label: 'Help & Setup', icon: 'help-circle', path: '/wexo-settings/help', shown: false }],
  },
];

/** The groups with their shown entries; a group with none is left out. */
export function visibleGroups(groups: readonly SettingsNavGroup[] = SETTINGS_NAV): SettingsNavGroup[] {
  return groups
    .map((group) => ({ label: group.label, entries: group.entries.filter((entry) => entry.shown) }))
    .filter((group) => group.entries.length > 0);
}

/** The settings navigation beside the settings, account and identity screens. */
@Component({
  selector: 'app-settings-nav',
  imports: [HugeiconsIconComponent, IconPipe, RouterLink],
  template: `
    <nav class="settings-nav" aria-label="Settings">
      <h2 class="nav-title">Settings</h2>
      @for (group of groups; track group.label) {
        @if (group.label) {
          <h3 class="group-label">{{ group.label }}</h3>
        }
        <ul>
          @for (entry of group.entries; track entry.id) {
            <li>
              <a
                [routerLink]="entry.path"
                class="entry"
                [class.active]="address().startsWith(entry.path)"
                [attr.aria-current]="address().startsWith(entry.path) ? 'page' : null"
              >
                <hugeicons-icon [icon]="entry.icon | icon" [size]="18" [strokeWidth]="1.75" aria-hidden="true" />
                {{ entry.label }}
              </a>
            </li>
          }
        </ul>
      }
    </nav>
  `,
  styles: `
    :host {
      display: block;
      flex: none;
      width: 240px;
      padding: var(--wx-space-8) var(--wx-space-4);
      border-right: 1px solid var(--wx-border);
    }

    .nav-title {
      margin: 0 0 var(--wx-space-4);
      padding: 0 var(--wx-space-3);
      font-size: var(--wx-text-lg);
      font-weight: var(--wx-weight-semibold);
    }

    .group-label {
      margin: var(--wx-space-5) 0 var(--wx-space-2);
      padding: 0 var(--wx-space-3);
      color: var(--wx-text-faint);
      font-size: var(--wx-text-xs);
      font-weight: var(--wx-weight-semibold);
      text-transform: uppercase;
      letter-spacing: 0.04em;
    }

    ul {
      display: flex;
      flex-direction: column;
      gap: 2px;
      margin: 0;
      padding: 0;
      list-style: none;
    }

    .entry {
      display: flex;
      align-items: center;
      gap: var(--wx-space-3);
      padding: var(--wx-space-2) var(--wx-space-3);
      border-radius: var(--wx-radius-md);
      color: var(--wx-text-muted);
      font-weight: var(--wx-weight-medium);
      text-decoration: none;
    }

    .entry:hover {
      background: var(--wx-surface-muted);
      color: var(--wx-text);
    }

    .entry.active {
      background: var(--wx-accent-soft);
      color: var(--wx-accent);
    }

    /* A narrow window has no room beside the section: the entries become tabs above it, wrapping as needed. */
    @media (max-width: 899.98px) {
      :host {
        width: auto;
        padding: var(--wx-space-2) var(--wx-space-3);
        border-right: none;
        border-bottom: 1px solid var(--wx-border);
      }

      .settings-nav {
        display: flex;
        flex-wrap: wrap;
        gap: 2px;
      }

      .nav-title,
      .group-label {
        display: none;
      }

      ul {
        flex-direction: row;
        flex-wrap: wrap;
      }

      .entry {
        white-space: nowrap;
      }
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SettingsNav {
  private readonly router = inject(Router);

  protected readonly groups = visibleGroups();
  protected readonly address = toSignal(
    this.router.events.pipe(
      filter((event) => event instanceof NavigationEnd),
      map(() => this.router.url),
    ),
    { initialValue: this.router.url },
  );
}
