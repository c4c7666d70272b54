import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { StateCard } from './state-card';

@Component({
  imports: [StateCard],
  template: `
    <app-state-card [loading]="loading()" [icon]="icon()" [heading]="heading()" text="Waiting for connection to start...">
      <a class="link-button" href="/somewhere">Go there</a>
    </app-state-card>
  `,
})
class Host {
  readonly loading = signal<string | undefined>(undefined);
  readonly icon = signal<string | undefined>('wifi-off');
  readonly heading = signal('Not connected to backend');
}

describe('app-state-card', () => {
  function render(setup: (host: Host) => void) {
    const fixture = TestBed.createComponent(Host);
    setup(fixture.componentInstance);
    fixture.detectChanges();
    return (fixture.nativeElement as HTMLElement).querySelector('app-state-card')!;
  }

  const cases: {
    name: string;
    setup: (host: Host) => void;
    classes: string[];
    loader: string | null;
    icon: boolean;
    texts: string[];
  }[] = [
    {
      name: 'an empty state with an icon and an action',
      setup: () => {},
      classes: ['panel', 'state-card', 'empty-state'],
      loader: null,
      icon: true,
      texts: ['Not connected to backend', 'Waiting for connection to start...', 'Go there'],
    },
    {
      name: 'an empty state without an icon',
      setup: (host) => host.icon.set(undefined),
      classes: ['panel', 'state-card', 'empty-state'],
      loader: null,
      icon: false,
      texts: ['Not connected to backend', 'Waiting for connection to start...', 'Go there'],
    },
    {
      name: 'a loading card shows the loader alone',
      setup: (host) => host.loading.set('Loading jobs...'),
      classes: ['panel', 'state-card'],
      loader: 'Loading jobs...',
      icon: false,
      texts: [],
    },
  ];

  for (const c of cases) {
    it(`draws ${c.name}`, () => {
      const card = render(c.setup);
      expect([...card.classList].filter((name) => !name.startsWith('ng-')).sort()).withContext(c.name).toEqual([...c.classes].sort());
      expect(card.querySelector('wexo-loader') !== null).withContext(c.name).toBe(c.loader !== null);
      expect(card.querySelector('.state-icon') !== null).withContext(c.name).toBe(c.icon);
      const texts = [...card.querySelectorAll(':scope > h2, :scope > p, :scope > a')].map((node) => node.textContent!.trim());
      expect(texts).withContext(c.name).toEqual(c.texts);
      if (c.loader !== null) expect(card.textContent).withContext(c.name).toContain(c.loader);
    });
  }
});
