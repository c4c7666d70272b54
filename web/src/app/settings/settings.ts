import { ChangeDetectionStrategy, Component, OnInit, computed, inject } from '@angular/core';
import { toSignal } from '@angular/core/rxjs-interop';
import { ActivatedRoute } from '@angular/router';
import { map } from 'rxjs';

import { DesktopService } from '../core/native/desktop.service';
import { LlmSection } from './llm/llm-section';
import { AppearanceSection } from './sections/appearance-section';
import { FirewallSection } from './sections/firewall-section';
import { HelpSection } from './sections/help-section';
import { RelaySection } from './sections/relay-section';
import { SecuritySection } from './sections/security-section';
import { SettingsNav } from './settings-nav';

/** The header of each section; "profile" and "trust" have none. */
export const SECTION_TITLES: Readonly<Record<string, string>> = {
  llm: 'LLM Providers',
  relay: 'Device Pairing',
  firewall: 'Network Firewall',
  appearance: 'Appearance',
  security: 'Security',
  help: 'Help & Setup',
};

/** The section a route names in `data.section`; "appearance" when it names none. */
export function sectionOf(data: { [key: string]: unknown }): string {
  return typeof data['section'] === 'string' ? data['section'] : 'appearance';
}

/**
 * The settings screen shared by several routes: the settings navigation, the
 * section's header and the section itself. Every visit makes sure the device
 * has a vault key.
 */
@Component({
  selector: 'app-wexo-settings',
  imports: [AppearanceSection, FirewallSection, HelpSection, LlmSection, RelaySection, SecuritySection, SettingsNav],
  template: `
    <div class="settings-frame">
      <app-settings-nav />
      <section class="settings-body">
        @if (title()) {
          <header class="section-head"><h1>{{ title() }}</h1></header>
        }
        <div class="section-content">
          @switch (section()) {
            @case ('llm') {
              <app-llm-section />
            }
            @case ('appearance') {
              <app-appearance-section />
            }
            @case ('security') {
              <app-security-section />
            }
            @case ('relay') {
              <app-relay-section />
            }
            @case ('firewall') {
              <app-firewall-section />
            }
            @case ('help') {
              <app-help-section />
            }
          }
        </div>
      </section>
    </div>
  `,
  styleUrl: './settings-frame.css',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class Settings implements OnInit {
  private readonly route = inject(ActivatedRoute);
  private readonly desktop = inject(DesktopService);

  readonly section = toSignal(this.route.data.pipe(map(sectionOf)), { initialValue: sectionOf(this.route.snapshot.data) });
  readonly title = computed(() => SECTION_TITLES[this.section()] ?? '');

  ngOnInit(): void {
    this.desktop.invoke('vault_ensure_key', {}).catch((err: unknown) => {
      console.warn('[Settings] vault_ensure_key failed:', err);
    });
  }
}
