import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';

import { SideNavItem, SideNavItems } from './side-nav-items';

const ITEMS: readonly SideNavItem[] = [
  { label: 'Runs', icon: 'clock', path: '/wexo-tasks/history' },
  { label: 'Scheduled', icon: 'calendar', path: '/wexo-tasks/jobs' },
];

@Component({
  imports: [SideNavItems],
  template: `<app-side-nav-items [items]="items" [isActive]="isActive" [collapsed]="collapsed()" />`,
})
class Host {
  readonly items = ITEMS;
  readonly address = signal('/wexo-tasks/jobs');
  readonly collapsed = signal(false);
  readonly isActive = (path: string) => this.address().startsWith(path);
}

describe('app-side-nav-items', () => {
  const cases = [
    { name: 'expanded on the second screen', address: '/wexo-tasks/jobs/7', collapsed: false, texts: ['Runs', 'Scheduled'], titles: [null, null], current: [null, 'page'] },
    { name: 'expanded on the first screen', address: '/wexo-tasks/history', collapsed: false, texts: ['Runs', 'Scheduled'], titles: [null, null], current: ['page', null] },
    { name: 'collapsed to icons with tooltips', address: '/wexo-tasks/history', collapsed: true, texts: ['', ''], titles: ['Runs', 'Scheduled'], current: ['page', null] },
    { name: 'on a screen of neither', address: '/wexo-chat', collapsed: false, texts: ['Runs', 'Scheduled'], titles: [null, null], current: [null, null] },
  ];

  for (const c of cases) {
    it(`lists the screens ${c.name}`, () => {
      TestBed.configureTestingModule({ providers: [provideRouter([])] });
      const fixture = TestBed.createComponent(Host);
      fixture.componentInstance.address.set(c.address);
      fixture.componentInstance.collapsed.set(c.collapsed);
      fixture.detectChanges();
      const links = [...(fixture.nativeElement as HTMLElement).querySelectorAll('a.item')];
      expect(links.map((a) => a.getAttribute('href'))).withContext(c.name).toEqual(ITEMS.map((item) => item.path));
      expect(links.map((a) => a.textContent!.trim())).withContext(c.name).toEqual(c.texts);
      expect(links.map((a) => a.getAttribute('title'))).withContext(c.name).toEqual(c.titles);
      expect(links.map((a) => a.getAttribute('aria-current'))).withContext(c.name).toEqual(c.current);
      expect(links.map((a) => a.classList.contains('active'))).withContext(c.name).toEqual(c.current.map((v) => v === 'page'));
    });
  }

  it('follows the address as it changes', () => {
    TestBed.configureTestingModule({ providers: [provideRouter([])] });
    const fixture = TestBed.createComponent(Host);
    fixture.detectChanges();
    const active = () => (fixture.nativeElement as HTMLElement).querySelector('a.item.active')!.textContent!.trim();
    expect(active()).toBe('Scheduled');
    fixture.componentInstance.address.set('/wexo-tasks/history');
    fixture.detectChanges();
    expect(active()).toBe('Runs');
  });
});
