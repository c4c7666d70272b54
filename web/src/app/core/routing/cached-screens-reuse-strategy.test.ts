import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { By } from '@angular/platform-browser';
import { RouteReuseStrategy, RouterOutlet, provideRouter } from '@angular/router';
import { RouterTestingHarness } from '@angular/router/testing';

import { CachedScreensReuseStrategy } from './cached-screens-reuse-strategy';

let created = 0;

@Component({ selector: 'app-test-screen', template: '{{ count() }}' })
class Screen {
  readonly serial = ++created;
  readonly count = signal(0);
}

@Component({ selector: 'app-test-layout', template: '<router-outlet />', imports: [RouterOutlet] })
class Layout {}

describe('CachedScreensReuseStrategy', () => {
  let harness: RouterTestingHarness;

  beforeEach(async () => {
    TestBed.configureTestingModule({
      providers: [
        provideRouter([
          {
            path: '',
            component: Layout,
            children: [
              { path: 'wexo-connections', component: Screen },
              { path: 'wexo-marketplace/sell', component: Screen },
              { path: 'wexo-dashboard', component: Screen },
            ],
          },
        ]),
        { provide: RouteReuseStrategy, useExisting: CachedScreensReuseStrategy },
      ],
    });
    harness = await RouterTestingHarness.create();
  });

  /** Navigates and gives the screen shown inside the layout. */
  async function open(url: string): Promise<Screen> {
    await harness.navigateByUrl(url);
    return harness.fixture.debugElement.query(By.directive(Screen)).componentInstance as Screen;
  }

  it('keeps a cached screen with its state and re-attaches it', async () => {
    const first = await open('/wexo-connections');
    first.count.set(5);
    await open('/wexo-dashboard');
    const again = await open('/wexo-connections');
    expect(again).toBe(first);
    expect(again.count()).toBe(5);
  });

  it('keeps one screen per route path', async () => {
    const connections = await open('/wexo-connections');
    const sell = await open('/wexo-marketplace/sell');
    expect(sell).not.toBe(connections);
    expect(await open('/wexo-connections')).toBe(connections);
    expect(await open('/wexo-marketplace/sell')).toBe(sell);
  });

  it('destroys any other screen when it is left', async () => {
    const first = await open('/wexo-dashboard');
    await open('/wexo-connections');
    const again = await open('/wexo-dashboard');
    expect(again).not.toBe(first);
    expect(again.serial).toBeGreaterThan(first.serial);
  });
});
