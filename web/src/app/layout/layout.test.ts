import { Component } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';
import { RouterTestingHarness } from '@angular/router/testing';
import { Subject, firstValueFrom } from 'rxjs';

import { BridgeService } from '../core/native/bridge.service';
import { DesktopService } from '../core/native/desktop.service';
import { ToastService } from '../shared/toast/toast.service';
import { Layout } from './layout';
import { SidebarService } from './sidebar.service';
import { VIEWPORT_WIDTH } from './viewport';

@Component({ template: '<p class="screen">the screen</p>' })
class Screen {}

describe('app-layout', () => {
  let width: number;
  let sidebar: SidebarService;

  beforeEach(() => {
    width = 1100;
    TestBed.configureTestingModule({
      providers: [
        provideRouter([{ path: '', component: Layout, children: [{ path: 'wexo-goals', component: Screen }] }]),
        { provide: VIEWPORT_WIDTH, useValue: () => width },
        { provide: BridgeService, useValue: { on: () => new Subject() } },
        { provide: DesktopService, useValue: {} },
      ],
    });
    sidebar = TestBed.inject(SidebarService);
  });

  async function render() {
    const harness = await RouterTestingHarness.create('/wexo-goals');
    return { harness, root: harness.fixture.nativeElement as HTMLElement };
  }

  it('holds the sidebar, the backdrop, the routed screen and the toast host', async () => {
    const { root } = await render();
    expect(root.querySelector('app-sidebar')).not.toBeNull();
    expect(root.querySelector('app-backdrop')).not.toBeNull();
    expect(root.querySelector('main .screen')!.textContent).toBe('the screen');
    expect(root.querySelector('app-toast-host [aria-label="Notifications"]')).not.toBeNull();
  });

  it('shows a backdrop while the mobile sidebar is open, and a click on it closes the sidebar', async () => {
    const { harness, root } = await render();
    expect(root.querySelector('.backdrop')).toBeNull();
    sidebar.setMobileOpen(true);
    harness.detectChanges();
    root.querySelector<HTMLElement>('.backdrop')!.click();
    expect(await firstValueFrom(sidebar.isMobileOpen$)).toBeFalse();
    harness.detectChanges();
    expect(root.querySelector('.backdrop')).toBeNull();
  });

  it('opens the mobile sidebar from the narrow strip without touching isExpanded', async () => {
    const { root } = await render();
    root.querySelector<HTMLButtonElement>('.narrow-bar app-sidebar-toggle button[aria-label="Toggle Sidebar"]')!.click();
    expect(await firstValueFrom(sidebar.isMobileOpen$)).toBeTrue();
    expect(await firstValueFrom(sidebar.isExpanded$)).toBeTrue();
  });

  it('shows the toasts of the ToastService', async () => {
    const { harness, root } = await render();
    TestBed.inject(ToastService).success('Saved', 0);
    harness.detectChanges();
    expect(root.querySelector('app-toast-host .message')!.textContent!.trim()).toBe('Saved');
  });
});
