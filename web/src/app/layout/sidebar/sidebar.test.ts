import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { Router, provideRouter } from '@angular/router';
import { firstValueFrom } from 'rxjs';

import { iconRegistry } from '../../shared/icon/icon-registry';
import { RecentPage } from '../recent-pages';
import { RecentPagesService } from '../recent-pages.service';
import { SidebarService } from '../sidebar.service';
import { VIEWPORT_WIDTH } from '../viewport';
import { Sidebar } from './sidebar';

@Component({ template: '' })
class Blank {}

describe('app-sidebar', () => {
  let width: number;
  let recent: ReturnType<typeof signal<readonly RecentPage[]>>;
  let sidebar: SidebarService;
  let router: Router;

  beforeEach(() => {
    width = 1440;
    recent = signal<readonly RecentPage[]>([]);
    TestBed.configureTestingModule({
      providers: [
        provideRouter([{ path: '**', component: Blank }]),
        { provide: VIEWPORT_WIDTH, useValue: () => width },
        { provide: RecentPagesService, useValue: { pages: recent.asReadonly() } },
      ],
    });
    sidebar = TestBed.inject(SidebarService);
    router = TestBed.inject(Router);
  });

  function render() {
    const fixture = TestBed.createComponent(Sidebar);
    fixture.detectChanges();
    const root = fixture.nativeElement as HTMLElement;
    return { fixture, root };
  }

  const expanded = () => firstValueFrom(sidebar.isExpanded$);
  const mobileOpen = () => firstValueFrom(sidebar.isMobileOpen$);
  const linkTexts = (root: HTMLElement, selector: string) =>
    [...root.querySelectorAll<HTMLAnchorElement>(selector)].map((a) => [a.textContent!.trim(), a.getAttribute('href')]);
  const toggleButton = (root: HTMLElement) => root.querySelector<HTMLButtonElement>('button[aria-label="Toggle Sidebar"]')!;

  it('lists the visible items in order, with "Settings" apart at the foot', () => {
    const { root } = render();
    expect(linkTexts(root, '.nav .link')).toEqual([
      ['Dashboard', '/wexo-dashboard'],
      ['Accounts', '/wexo-accounts'],
      ['Transactions', '/wexo-transactions'],
      ['Reports', '/wexo-reports'],
      ['Budget Planner', '/wexo-budget-new'],
      ['Schedules', '/wexo-budget/scheduled'],
      ['Smart Insights', '/wexo-budget/insights'],
      ['Bills Calendar', '/wexo-budget/calendar'],
      ['Goals', '/wexo-goals'],
      ['Financial Planner', '/wexo-simulator'],
      ['Ask Wexo', '/wexo-chat'],
    ]);
    expect(linkTexts(root, '.foot .link')).toEqual([['Settings', '/wexo-settings']]);
  });

  it('does not show the hidden items', () => {
    const { root } = render();
    const shown = root.textContent!;
    for (const hidden of ['Marketplace', 'Subscriptions', 'Manual Accounts', 'Household', 'Templates', 'Bugs & Features']) {
      expect(shown).withContext(hidden).not.toContain(hidden);
    }
    expect(root.querySelector('a[href="/wexo-accounts/manual"]')).toBeNull();
  });

  it('draws each link with its icon at 20 px', () => {
    const { root } = render();
    const first = root.querySelector('.nav .link svg')!;
    expect(first.getAttribute('width')).toBe('20');
    expect(first.querySelectorAll('path').length).toBe(iconRegistry['layout-dashboard'].length);
  });

  it('shows the logo linking home and the product name while wide', () => {
    const { root } = render();
    const brand = root.querySelector<HTMLAnchorElement>('.brand')!;
    expect(brand.getAttribute('href')).toBe('/');
    expect(brand.querySelector('img')!.getAttribute('src')).toBe('images/logo/wexo-icon.png');
    expect(brand.textContent!.trim()).toBe('Wexo');
  });

  it('highlights the active item by the address', async () => {
    const { fixture, root } = render();
    const active = () => [...root.querySelectorAll('.link.active')].map((a) => a.textContent!.trim());
    const cases: [string, string[]][] = [
      ['/wexo-accounts/manual', ['Accounts']],
      ['/wexo-settings/appearance', ['Settings']],
      ['/wexo-settings/analytics', []],
      ['/wexo-skills', ['Ask Wexo']],
      ['/wexo-chat?rerun=x', ['Ask Wexo']],
      ['/wexo-budget/calendar', ['Bills Calendar']],
    ];
    for (const [url, names] of cases) {
      await router.navigateByUrl(url);
      fixture.detectChanges();
      expect(active()).withContext(url).toEqual(names);
    }
  });

  it('collapses to icons with the names as tooltips', () => {
    const { fixture, root } = render();
    toggleButton(root).click();
    fixture.detectChanges();
    expect(root.querySelector('.sidebar')!.classList).not.toContain('wide');
    expect(root.querySelector('.product')).toBeNull();
    const links = [...root.querySelectorAll<HTMLAnchorElement>('.link')];
    expect(links.every((a) => a.textContent!.trim() === '')).toBeTrue();
    expect(links.map((a) => a.title)).toContain('Dashboard');
    expect(links.at(-1)!.title).toBe('Settings');
    expect(toggleButton(root)).not.toBeNull();
  });

  it('at 1,440 px the toggle flips isExpanded only', async () => {
    const { root } = render();
    toggleButton(root).click();
    expect(await expanded()).toBeFalse();
    expect(await mobileOpen()).toBeFalse();
    toggleButton(root).click();
    expect(await expanded()).toBeTrue();
  });

  it('at 1,100 px the toggle flips isMobileOpen and leaves isExpanded', async () => {
    width = 1100;
    const { fixture, root } = render();
    sidebar.setExpanded(false);
    fixture.detectChanges();
    toggleButton(root).click();
    fixture.detectChanges();
    expect(await mobileOpen()).toBeTrue();
    expect(await expanded()).toBeFalse();
    // Open over the content it is wide, with its texts.
    expect(root.querySelector('.sidebar')!.classList).toContain('wide');
    expect(root.querySelector('.product')!.textContent).toBe('Wexo');
    toggleButton(root).click();
    expect(await mobileOpen()).toBeFalse();
    expect(await expanded()).toBeFalse();
  });

  it('closes the mobile sidebar when a link is chosen', async () => {
    const { fixture, root } = render();
    sidebar.setMobileOpen(true);
    fixture.detectChanges();
    root.querySelector<HTMLAnchorElement>('a[href="/wexo-goals"]')!.click();
    expect(await mobileOpen()).toBeFalse();
    sidebar.setMobileOpen(true);
    root.querySelector<HTMLAnchorElement>('a[href="/wexo-settings"]')!.click();
    expect(await mobileOpen()).toBeFalse();
  });

  it('hides "Pages" while no recent page is known', () => {
    const { root } = render();
    expect(root.textContent).not.toContain('Pages');
  });

  it('lists the recent pages while wide and reruns one in the chat', async () => {
    recent.set([
      { id: '1', instruction: 'Show my spending\nby month', title: 'Show my spending' },
      { id: '2', instruction: 'Plan a trip', title: 'Plan a trip' },
    ]);
    const { fixture, root } = render();
    const section = root.querySelector('.recent')!;
    expect(section.querySelector('h2')!.textContent!.trim()).toBe('Pages');
    const buttons = [...section.querySelectorAll<HTMLButtonElement>('button')];
    expect(buttons.map((b) => b.textContent!.trim())).toEqual(['Show my spending', 'Plan a trip']);
    expect(buttons[0].querySelector('svg')!.getAttribute('width')).toBe('14');

    sidebar.setMobileOpen(true);
    buttons[0].click();
    await fixture.whenStable();
    expect(router.parseUrl(router.url).root.children['primary'].toString()).toBe('wexo-chat');
    expect(router.parseUrl(router.url).queryParams['rerun']).toBe('Show my spending\nby month');
    expect(await mobileOpen()).toBeFalse();

    sidebar.setExpanded(false);
    fixture.detectChanges();
    expect(root.querySelector('.recent')).toBeNull();
  });
});
