import { TestBed } from '@angular/core/testing';
import { Router, provideRouter } from '@angular/router';
import { RouterTestingHarness } from '@angular/router/testing';

import { routes } from './app.routes';
import { SignInState } from './core/auth/sign-in-state';
import { FakeAuth, provideFakeAuth } from './sign-in/testing/fake-auth';

describe('route table', () => {
  let harness: RouterTestingHarness;
  let state: SignInState;

  beforeEach(async () => {
    TestBed.configureTestingModule({ providers: [provideRouter(routes), provideFakeAuth(new FakeAuth())] });
    state = TestBed.inject(SignInState);
    state.loading.set(false);
    harness = await RouterTestingHarness.create();
  });

  async function visit(url: string): Promise<{ url: string; title: string; screen: string | undefined }> {
    await harness.navigateByUrl(url);
    harness.detectChanges();
    const root = harness.fixture.nativeElement as HTMLElement;
    const screen = root.querySelector('app-layout, app-not-found, app-wexo-login, app-wexo-verify-email, app-wexo-forgot-password');
    return { url: TestBed.inject(Router).url, title: document.title, screen: screen?.localName };
  }

  it('opens each sign-in screen outside the layout with its title', async () => {
    const cases = [
      { url: '/login', screen: 'app-wexo-login', title: 'Sign In | Wexo App' },
      { url: '/verify-email?email=ada@example.com', screen: 'app-wexo-verify-email', title: 'Verify Email | Wexo App' },
      { url: '/forgot-password', screen: 'app-wexo-forgot-password', title: 'Forgot Password | Wexo App' },
    ];
    for (const c of cases) {
      const seen = await visit(c.url);
      expect(seen).withContext(c.url).toEqual({ url: c.url, title: c.title, screen: c.screen });
      expect(harness.fixture.nativeElement.querySelector('app-layout')).withContext(c.url).toBeNull();
    }
  });

  it('opens the dashboard inside the layout at "/", "setup" and its own address', async () => {
    state.authenticated.set(true);
    // The dashboard's calls find no host here.
    spyOn(console, 'error');
    spyOn(console, 'warn');
    for (const url of ['/', '/setup', '/wexo-dashboard']) {
      const seen = await visit(url);
      expect(seen).withContext(url).toEqual({ url: '/wexo-dashboard', title: 'Dashboard | Wexo App', screen: 'app-layout' });
      expect(harness.fixture.nativeElement.querySelector('app-layout app-dashboard')).withContext(url).not.toBeNull();
    }
  });

  it('opens the Banks screen inside the layout for a signed-in user', async () => {
    state.authenticated.set(true);
    spyOn(console, 'warn'); // the screen's calls find no host here
    const seen = await visit('/wexo-connections');
    expect(seen).toEqual({ url: '/wexo-connections', title: 'Connections | Wexo App', screen: 'app-layout' });
    expect(harness.fixture.nativeElement.querySelector('app-layout app-wexo-connections h1')?.textContent).toBe('Banks');
  });

  it('opens the transaction import, export and bulk edit screens inside the layout with their titles', async () => {
    const cases = [
      { url: '/wexo-transactions/import', screen: 'app-import', title: 'Import Transactions | Wexo App' },
      { url: '/wexo-transactions/export', screen: 'app-export', title: 'Export Transactions | Wexo App' },
      { url: '/wexo-transactions', screen: 'app-transactions-page', title: 'Transactions | Wexo App' },
      { url: '/wexo-transactions/bulk-edit', screen: 'app-bulk-edit', title: 'Bulk Edit | Wexo App' },
    ];
    for (const c of cases) expect((await visit(c.url)).url).withContext(`${c.url}, signed out`).toBe('/login');
    state.authenticated.set(true);
    for (const c of cases) {
      const seen = await visit(c.url);
      expect(seen).withContext(c.url).toEqual({ url: c.url, title: c.title, screen: 'app-layout' });
      expect(harness.fixture.nativeElement.querySelector(`app-layout ${c.screen}`)).withContext(c.url).not.toBeNull();
    }
  });

  it('opens the rules screen inside the budget frame', async () => {
    spyOn(console, 'error'); // the rules list finds no host here
    expect((await visit('/wexo-budget/rules')).url).withContext('signed out').toBe('/login');
    state.authenticated.set(true);
    const seen = await visit('/wexo-budget/rules');
    expect(seen).toEqual({ url: '/wexo-budget/rules', title: 'Rules | Wexo App', screen: 'app-layout' });
    const rules = harness.fixture.nativeElement.querySelector('app-layout app-budget-layout app-budget-rules');
    expect(rules?.querySelector('h1')?.textContent).toBe('Category Rules');
  });

  it('opens the reports inside the budget frame, also from the bare budget address, and on their own', async () => {
    spyOn(console, 'error'); // the dashboard fetch finds no host here
    spyOn(console, 'warn');
    expect((await visit('/wexo-reports')).url).withContext('signed out').toBe('/login');
    state.authenticated.set(true);
    const cases = [
      { url: '/wexo-budget', landing: '/wexo-budget/reports', inFrame: true },
      { url: '/wexo-budget/reports', landing: '/wexo-budget/reports', inFrame: true },
      { url: '/wexo-reports', landing: '/wexo-reports', inFrame: false },
    ];
    for (const c of cases) {
      const seen = await visit(c.url);
      expect(seen).withContext(c.url).toEqual({ url: c.landing, title: 'Reports | Wexo App', screen: 'app-layout' });
      const root = harness.fixture.nativeElement as HTMLElement;
      expect(root.querySelector('app-layout app-budget-reports')).withContext(c.url).not.toBeNull();
      expect(root.querySelector('app-budget-layout app-budget-reports') !== null).withContext(c.url).toBe(c.inFrame);
    }
  });

  it('opens the budget transaction list inside the budget frame', async () => {
    spyOn(console, 'error'); // the dashboard fetch finds no host here
    state.authenticated.set(true);
    const seen = await visit('/wexo-budget/transactions?account=a1');
    expect(seen).toEqual({ url: '/wexo-budget/transactions?account=a1', title: 'Transactions | Wexo App', screen: 'app-layout' });
    const frame = harness.fixture.nativeElement.querySelector('app-layout app-budget-layout');
    expect(frame?.querySelector('app-budget-transactions')).not.toBeNull();
    expect(frame?.querySelector('.topbar-title')?.textContent).toBe('Transactions');
  });

  it('opens the budget rollover inside the budget frame, under the frame heading', async () => {
    expect((await visit('/wexo-budget/rollover')).url).withContext('signed out').toBe('/login');
    state.authenticated.set(true);
    const seen = await visit('/wexo-budget/rollover');
    expect(seen).toEqual({ url: '/wexo-budget/rollover', title: 'Budget Rollover | Wexo App', screen: 'app-layout' });
    const frame = harness.fixture.nativeElement.querySelector('app-layout app-budget-layout');
    expect(frame?.querySelector('app-budget-rollover h1')?.textContent).toBe('Budget Rollover');
    // No tab of the frame holds this address; the top bar names the screen all the same.
    expect(frame?.querySelector('.topbar-title')?.textContent).toBe('Rollover');
  });

  it('opens the bills calendar, manual accounts, notification rules, household, subscriptions, insights, schedules and the scanner inside the layout, outside the budget frame', async () => {
    spyOn(console, 'error'); // their reads find no host here
    const cases = [
      { url: '/wexo-budget/calendar', screen: 'app-bills-calendar', title: 'Bills Calendar | Wexo App' },
      { url: '/wexo-accounts/manual', screen: 'app-manual-accounts', title: 'Manual Accounts | Wexo App' },
      { url: '/wexo-settings/notifications', screen: 'app-notification-rules', title: 'Notifications | Wexo App' },
      { url: '/wexo-household', screen: 'app-household', title: 'Household | Wexo App' },
      { url: '/wexo-budget/subscriptions', screen: 'app-budget-schedules', title: 'Subscriptions | Wexo App' },
      { url: '/wexo-budget/insights', screen: 'app-budget-insights', title: 'Smart Insights | Wexo App' },
      { url: '/wexo-budget/scheduled', screen: 'app-budget-scheduled-tasks', title: 'Scheduled Tasks | Wexo App' },
      { url: '/wexo-scanner', screen: 'app-scanner', title: 'Smart Scanner | Wexo App' },
    ];
    for (const c of cases) expect((await visit(c.url)).url).withContext(`${c.url}, signed out`).toBe('/login');
    state.authenticated.set(true);
    for (const c of cases) {
      const seen = await visit(c.url);
      expect(seen).withContext(c.url).toEqual({ url: c.url, title: c.title, screen: 'app-layout' });
      const root = harness.fixture.nativeElement as HTMLElement;
      expect(root.querySelector(`app-layout ${c.screen}`)).withContext(c.url).not.toBeNull();
      expect(root.querySelector('app-budget-layout')).withContext(c.url).toBeNull();
    }
  });

  it('opens the tasks area and the webhooks inside the layout, and leads the older addresses into the area', async () => {
    state.authenticated.set(true);
    spyOn(console, 'warn'); // the screens' calls find no host here
    const cases = [
      { url: '/wexo-tasks', end: '/wexo-tasks/history', title: 'Runs | Wexo App', screen: 'app-tasks-layout app-tasks-history' },
      { url: '/wexo-history', end: '/wexo-tasks/history', title: 'Runs | Wexo App', screen: 'app-tasks-layout app-tasks-history' },
      { url: '/wexo-tasks/queue', end: '/wexo-tasks/jobs', title: 'Scheduled | Wexo App', screen: 'app-tasks-layout app-tasks-jobs' },
      { url: '/wexo-schedules', end: '/wexo-tasks/jobs', title: 'Scheduled | Wexo App', screen: 'app-tasks-layout app-tasks-jobs' },
      { url: '/schedules', end: '/wexo-tasks/jobs', title: 'Scheduled | Wexo App', screen: 'app-tasks-layout app-tasks-jobs' },
      { url: '/wexo-tasks/jobs/j-7', end: '/wexo-tasks/jobs/j-7', title: 'Job Detail | Wexo App', screen: 'app-tasks-layout app-job-detail' },
      { url: '/wexo-webhooks', end: '/wexo-webhooks', title: 'Webhooks | Wexo App', screen: 'app-layout app-wexo-webhooks' },
    ];
    for (const c of cases) {
      const seen = await visit(c.url);
      expect([seen.url, seen.title]).withContext(c.url).toEqual([c.end, c.title]);
      expect(harness.fixture.nativeElement.querySelector(c.screen)).withContext(c.url).not.toBeNull();
    }
  });

  // ---- the financial planner ----
  it('opens the planner frame with its plan and decision tabs; the other tab paths open the plan', async () => {
    spyOn(console, 'error'); // the screens find no host here
    const cases = [
      { url: '/wexo-simulator', landing: '/wexo-simulator/plan', screen: 'app-plan', title: 'My Plan | Wexo App' },
      { url: '/wexo-simulator/plan', landing: '/wexo-simulator/plan', screen: 'app-plan', title: 'My Plan | Wexo App' },
      { url: '/wexo-simulator/forecast', landing: '/wexo-simulator/plan', screen: 'app-plan', title: 'My Plan | Wexo App' },
      { url: '/wexo-simulator/what-if', landing: '/wexo-simulator/plan', screen: 'app-plan', title: 'My Plan | Wexo App' },
      { url: '/wexo-simulator/decide', landing: '/wexo-simulator/decide', screen: 'app-decision', title: 'Can I Afford It | Wexo App' },
    ];
    expect((await visit('/wexo-simulator')).url).withContext('signed out').toBe('/login');
    state.authenticated.set(true);
    for (const c of cases) {
      const seen = await visit(c.url);
      expect(seen).withContext(c.url).toEqual({ url: c.landing, title: c.title, screen: 'app-layout' });
      expect(harness.fixture.nativeElement.querySelector(`app-layout app-simulator ${c.screen}`)).withContext(c.url).not.toBeNull();
    }
  });

  it('opens the analytics, feedback, admin and workflows screens, with their redirects, the admin console for an admin', async () => {
    spyOn(console, 'warn'); // the screens' calls find no host here
    spyOn(console, 'error');
    state.authenticated.set(true);
    const cases = [
      { url: '/wexo-settings/analytics', to: '/wexo-settings/analytics', screen: 'app-wexo-analytics', title: 'Analytics | Wexo App' },
      { url: '/wexo-analytics', to: '/wexo-settings/analytics', screen: 'app-wexo-analytics', title: 'Analytics | Wexo App' },
      { url: '/wexo-feedback', to: '/wexo-feedback/bugs', screen: 'app-feedback', title: 'Bug Reports | Wexo App' },
      { url: '/wexo-feedback/features', to: '/wexo-feedback/features', screen: 'app-feedback', title: 'Feature Requests | Wexo App' },
      { url: '/wexo-workflows', to: '/wexo-workflows', screen: 'app-wexo-workflows', title: 'Workflows | Wexo App' },
    ];
    const stored = localStorage.getItem('wexo_feedback');
    try {
      for (const c of cases) {
        const seen = await visit(c.url);
        expect(seen).withContext(c.url).toEqual({ url: c.to, title: c.title, screen: 'app-layout' });
        expect(harness.fixture.nativeElement.querySelector(`app-layout ${c.screen}`)).withContext(c.url).not.toBeNull();
      }
      state.account.set({ role: 'admin' });
      expect(await visit('/wexo-admin')).toEqual({ url: '/wexo-admin', title: 'Admin | Wexo App', screen: 'app-layout' });
      expect(harness.fixture.nativeElement.querySelector('app-layout app-wexo-admin')).not.toBeNull();
    } finally {
      if (stored === null) localStorage.removeItem('wexo_feedback');
      else localStorage.setItem('wexo_feedback', stored);
    }
  });

  it('sends a signed-out user from "/" and "setup" to "/login"', async () => {
    expect(await visit('/')).toEqual(jasmine.objectContaining({ url: '/login', screen: 'app-wexo-login' }));
    expect((await visit('/setup')).url).toBe('/login');
  });

  it('answers an unknown address with the not-found screen, outside the layout and without the guard', async () => {
    for (const signedIn of [false, true]) {
      state.authenticated.set(signedIn);
      for (const url of ['/no-such-page', '/wexo-nowhere', '/wexo-dashboard/extra', '/login/extra', '/wexo-connections/extra']) {
        const seen = await visit(url);
        expect(seen)
          .withContext(`${url}, signed in: ${signedIn}`)
          .toEqual({ url, title: 'Not Found | Wexo App', screen: 'app-not-found' });
      }
    }
  });
});
