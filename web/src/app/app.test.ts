import { ComponentFixture, TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';

import { App } from './app';
import { AuthService } from './core/auth/auth.service';
import { BudgetCacheService } from './core/finance/budget-cache.service';
import { json, until } from './testing/fake-host';

describe('App start-up', () => {
  let fixture: ComponentFixture<App>;
  let sent: { cmd: string; args: Record<string, unknown> }[];
  let native: Record<string, unknown>;
  let endAuthCheck: () => void;
  const auth = {
    checkAuth: jasmine.createSpy('checkAuth'),
    handleOAuthCallback: jasmine.createSpy('handleOAuthCallback'),
  };
  const storedDashboard = { generation: 0, answer: new Promise<never>(() => undefined), newest: new Promise<never>(() => undefined) };
  const cache = {
    purgeAllCaches: jasmine.createSpy('purgeAllCaches'),
    refreshAll: jasmine.createSpy('refreshAll'),
    requestStoredDashboard: jasmine.createSpy('requestStoredDashboard').and.returnValue(storedDashboard),
  };

  const el = () => fixture.nativeElement as HTMLElement;
  const commands = () => sent.map((c) => c.cmd);

  beforeEach(() => {
    localStorage.clear();
    sent = [];
    native = {
      'plugin:app|version': '1.3.0',
      'plugin:window|set_title': null,
      'plugin:deep-link|get_current': ['wexo://auth/callback?access_token=h.p.s&refresh_token=r1&state=st1'],
      'plugin:updater|check': null,
      telemetry_track_app_ready: { status: 'ok' },
    };
    auth.checkAuth.calls.reset();
    auth.handleOAuthCallback.calls.reset();
    cache.requestStoredDashboard.calls.reset();
    auth.checkAuth.and.returnValue(new Promise<void>((resolve) => (endAuthCheck = resolve)));
    spyOn(console, 'warn');
    spyOn(console, 'info');
    spyOn(window, 'fetch').and.callFake(async (input: RequestInfo | URL, init?: RequestInit) => {
      const url = String(input);
      if (url === '/api/health') return new Response('<!doctype html>', { status: 200 });
      if (url !== '/__ipc/invoke') return json(404, {});
      const command = JSON.parse(String(init?.body)) as { cmd: string; args: Record<string, unknown> };
      sent.push(command);
      return Object.hasOwn(native, command.cmd) ? json(200, native[command.cmd]) : json(400, `Command ${command.cmd} not found`);
    });
    TestBed.configureTestingModule({
      imports: [App],
      providers: [
        provideRouter([]),
        { provide: AuthService, useValue: auth },
        { provide: BudgetCacheService, useValue: cache },
      ],
    });
    fixture = TestBed.createComponent(App);
    fixture.autoDetectChanges();
  });

  afterEach(() => fixture.destroy());

  it('covers the page with the overlay until the sign-in check has ended', async () => {
    expect(el().querySelector('app-startup-overlay')).not.toBeNull();
    expect(el().querySelector('router-outlet')).toBeNull();
    await until(() => el().querySelector('app-startup-overlay li:last-child')?.getAttribute('data-status') === 'active');
    expect(auth.checkAuth).toHaveBeenCalledTimes(1);
    expect(el().querySelector('router-outlet')).toBeNull();

    endAuthCheck();
    await until(() => el().querySelector('app-startup-overlay') === null);
    expect(el().querySelector('router-outlet')).not.toBeNull();
  });

  it('titles the window, signs in with the launch link and tries the cloud backup', async () => {
    await until(() => auth.checkAuth.calls.count() === 1);
    expect(cache.requestStoredDashboard).toHaveBeenCalledTimes(1);
    expect(auth.checkAuth).withContext('the stored dashboard asked for at the start').toHaveBeenCalledWith(storedDashboard);
    expect(sent).toContain({ cmd: 'plugin:window|set_title', args: { value: 'Wexo v1.3.0' } });
    expect(auth.handleOAuthCallback).toHaveBeenCalledOnceWith('h.p.s', 'r1', 'st1');
    expect(commands()).toContain('vault_ensure_key');
    expect(commands()).not.toContain('vault_sync_backfill');
    const report = sent.find((c) => c.cmd === 'telemetry_track_app_ready');
    expect(report?.args['llmProvider']).toBe('none');
    expect(cache.purgeAllCaches).not.toHaveBeenCalled();
    endAuthCheck();
  });

  it('offers the restart once an update is installed, away from the shell host', async () => {
    // The test page is served from "localhost", not the shell's own host.
    native['plugin:updater|check'] = { rid: 7, version: '1.4.0', current_version: '1.3.0', date: null, body: '' };
    native['plugin:updater|download_and_install'] = null;
    native['plugin:process|restart'] = null;
    await until(() => el().querySelector('app-update-overlay') !== null);
    expect(sent).toContain({ cmd: 'plugin:updater|download_and_install', args: { rid: 7 } });
    expect(el().querySelector('app-update-overlay h2')?.textContent).toBe('Update Available');
    el().querySelector<HTMLButtonElement>('app-update-overlay button')!.click();
    await until(() => commands().includes('plugin:process|restart'));
    endAuthCheck();
  });
});
