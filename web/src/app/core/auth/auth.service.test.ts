import { TestBed } from '@angular/core/testing';
import { Router } from '@angular/router';
import { Subject } from 'rxjs';

import { BudgetCacheService } from '../finance/budget-cache.service';
import { RpcResponse } from '../native/bridge-messages';
import { BridgeService } from '../native/bridge.service';
import { DesktopService } from '../native/desktop.service';
import {
  AuthService,
  LAST_USER_KEY,
  LEAVE_PAGE,
  LOGIN_FAILED,
  OAUTH_STATE_KEY,
  OAUTH_SUCCESS_MS,
  START_LOGIN_FAILED,
  UNEXPECTED_RESPONSE,
} from './auth.service';
import { extractErrorCode } from './error-code';
import { SignInState } from './sign-in-state';

type Handler = (args: Record<string, unknown>) => unknown;

/** The native commands and events both fakes reach; a command without a handler is refused as the host refuses it. */
class FakeNative {
  handlers: Record<string, Handler> = {};
  calls: { cmd: string; args: Record<string, unknown> }[] = [];
  listeners = new Map<string, (payload: unknown) => void>();
  refusedEvents = new Set<string>();

  run(cmd: string, args: Record<string, unknown>): Promise<unknown> {
    this.calls.push({ cmd, args });
    const handler = this.handlers[cmd];
    if (!handler) return Promise.reject(`Command ${cmd} not found`);
    try {
      return Promise.resolve(handler(args));
    } catch (err) {
      return Promise.reject(err);
    }
  }

  emit(event: string, payload: unknown): void {
    this.listeners.get(event)?.(payload);
  }

  called(cmd: string): Record<string, unknown>[] {
    return this.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
  }
}

/** Fails with `text` as the host does: a bare string. */
function refuse(text: string): Handler {
  return () => {
    throw text;
  };
}

/** Lets every pending promise run (the jasmine clock fakes only timers). */
async function settle(): Promise<void> {
  for (let i = 0; i < 20; i++) await Promise.resolve();
}

describe('AuthService', () => {
  let native: FakeNative;
  let desktop: { isDesktop: boolean; invoke: unknown; listen: unknown };
  let cache: jasmine.SpyObj<Pick<BudgetCacheService, 'preload' | 'purgeAllCaches'>>;
  let router: jasmine.SpyObj<Pick<Router, 'navigate' | 'navigateByUrl'>>;
  let leftFor: string[];
  /** Order of the cache's calls, to see a purge come before the next preload. */
  let cacheCalls: string[];

  beforeEach(() => {
    jasmine.clock().install();
    sessionStorage.clear();
    native = new FakeNative();
    native.handlers['cloud_logout'] = () => ({ ok: true });
    desktop = {
      isDesktop: true,
      invoke: (cmd: string, args: Record<string, unknown>) => native.run(cmd, args),
      listen: (event: string, callback: (payload: unknown) => void) => {
        if (native.refusedEvents.has(event)) return Promise.reject('plugin:event|listen: refused');
        native.listeners.set(event, callback);
        return Promise.resolve(() => native.listeners.delete(event));
      },
    };
    const responses = new Subject<RpcResponse>();
    let counter = 0;
    const bridge = {
      sendRpc: (cmd: string, args: Record<string, unknown>) => {
        const id = `rpc_${++counter}`;
        native.run(cmd, args).then(
          (result) => responses.next({ id, result }),
          (err: unknown) => responses.next({ id, error: String(err) }),
        );
        return id;
      },
      onPayload: () => responses.asObservable(),
    };
    cacheCalls = [];
    cache = jasmine.createSpyObj('BudgetCacheService', ['preload', 'purgeAllCaches']);
    cache.preload.and.callFake(async () => void cacheCalls.push('preload'));
    cache.purgeAllCaches.and.callFake(() => void cacheCalls.push('purge'));
    router = jasmine.createSpyObj('Router', ['navigate', 'navigateByUrl']);
    router.navigate.and.resolveTo(true);
    router.navigateByUrl.and.resolveTo(true);
    leftFor = [];
    TestBed.configureTestingModule({
      providers: [
        { provide: DesktopService, useValue: desktop },
        { provide: BridgeService, useValue: bridge },
        { provide: BudgetCacheService, useValue: cache },
        { provide: Router, useValue: router },
        { provide: LEAVE_PAGE, useValue: (url: string) => leftFor.push(url) },
      ],
    });
  });

  afterEach(() => {
    jasmine.clock().uninstall();
    sessionStorage.clear();
  });

  const create = () => TestBed.inject(AuthService);
  const accountA = { id: 'a-1', email: 'a@example.test', name: 'A' };
  const accountB = { id: 'b-2', email: 'b@example.test', name: 'B' };

  describe('the start-up check without "auth_ready"', () => {
    it('asks for the status at once, though "auth_ready" was sent before the page listened', async () => {
      spyOn(console, 'log');
      const warn = spyOn(console, 'warn');
      native.handlers['cloud_account_status'] = () => ({ authenticated: true, account: accountA });
      const auth = create();
      await auth.checkAuth();
      expect(native.called('cloud_account_status').length).toBe(1);
      expect(auth.loading()).toBeFalse();
      expect(auth.authenticated()).toBeTrue();
      jasmine.clock().tick(60_000);
      expect(warn).not.toHaveBeenCalled();
    });
  });

  describe('checkAuth', () => {
    const cases: {
      name: string;
      status: Handler;
      authenticated: boolean;
      account: unknown;
      line: [string, 'log' | 'error'];
    }[] = [
      {
        name: 'a persisted session',
        status: () => ({ authenticated: true, account: accountA }),
        authenticated: true,
        account: accountA,
        line: ['[Auth] Authenticated from persisted session', 'log'],
      },
      {
        name: 'a session without a kept account',
        status: () => ({ authenticated: true }),
        authenticated: true,
        account: null,
        line: ['[Auth] Authenticated from persisted session', 'log'],
      },
      {
        name: 'no session',
        status: () => ({ authenticated: false }),
        authenticated: false,
        account: null,
        line: ['[Auth] No persisted session', 'log'],
      },
      {
        name: 'a failed check',
        status: refuse('cloud_account_status: the host could not be reached'),
        authenticated: false,
        account: null,
        line: ['[Auth] checkAuth failed:', 'error'],
      },
    ];
    for (const c of cases) {
      it(`ends with ${c.name}`, async () => {
        const log = spyOn(console, 'log');
        const error = spyOn(console, 'error');
        native.handlers['cloud_account_status'] = c.status;
        const auth = create();
        const storedDashboard = { generation: 0, answer: new Promise<never>(() => undefined), newest: new Promise<never>(() => undefined) };
        await auth.checkAuth(storedDashboard);
        expect(auth.loading()).withContext(c.name).toBeFalse();
        expect(auth.authenticated()).withContext(c.name).toBe(c.authenticated);
        expect(auth.account()).withContext(c.name).toEqual(c.account as never);
        expect(cache.preload).toHaveBeenCalledTimes(c.authenticated ? 1 : 0);
        if (c.authenticated) expect(cache.preload).withContext('the dashboard asked for ahead').toHaveBeenCalledWith(storedDashboard);
        expect(c.line[1] === 'log' ? log : error).toHaveBeenCalledWith(c.line[0], ...(c.line[1] === 'error' ? [jasmine.anything()] : []));
        expect(router.navigateByUrl).not.toHaveBeenCalled();
      });
    }

    it('writes the sign-in state that the route guards read', async () => {
      spyOn(console, 'log');
      native.handlers['cloud_account_status'] = () => ({ authenticated: true, account: { role: 'admin' } });
      const auth = create();
      await auth.checkAuth();
      const state = TestBed.inject(SignInState);
      expect(state.loading()).toBeFalse();
      expect(state.authenticated()).toBeTrue();
      expect(state.account()?.role).toBe('admin');
    });
  });

  /** What a form's sign-in request should leave behind. */
  interface Outcome {
    signedIn: boolean;
    error: string;
    /** The address of `navigate` (with its e-mail) or `navigateByUrl`, or none. */
    to?: { path: string; email?: string };
  }

  function expectOutcome(auth: AuthService, name: string, expected: Outcome): void {
    expect(auth.authenticated()).withContext(name).toBe(expected.signedIn);
    expect(auth.error()).withContext(name).toBe(expected.error);
    expect(auth.loading()).withContext(name).toBeFalse();
    expect(cache.preload).withContext(name).toHaveBeenCalledTimes(expected.signedIn ? 1 : 0);
    if (expected.to?.email !== undefined) {
      expect(router.navigate)
        .withContext(name)
        .toHaveBeenCalledOnceWith([expected.to.path], { queryParams: { email: expected.to.email } });
    } else if (expected.to) {
      expect(router.navigateByUrl).withContext(name).toHaveBeenCalledOnceWith(expected.to.path);
    } else {
      expect(router.navigate).withContext(name).not.toHaveBeenCalled();
      expect(router.navigateByUrl).withContext(name).not.toHaveBeenCalled();
    }
  }

  /** A form's sign-in request: what it sends and how each answer settles. */
  interface SignInFlow {
    name: string;
    cmd: string;
    call: (auth: AuthService) => Promise<void>;
    sent: Record<string, unknown>;
    cases: { name: string; answer: Handler; outcome: Outcome }[];
  }

  const signedInOutcome: Outcome = { signedIn: true, error: '', to: { path: '/' } };
  const okAnswer = () => ({ status: 'ok', account: accountA });

  const flows: SignInFlow[] = [
    {
      name: 'login',
      cmd: 'cloud_login',
      call: (auth) => auth.login('a@example.test', 'secret-pw'),
      sent: { email: 'a@example.test', password: 'secret-pw' },
      cases: [
        { name: 'ok with an account', answer: okAnswer, outcome: signedInOutcome },
        {
          name: 'a server text whose code is lower case',
          answer: refuse('invalid_credentials: The e-mail address or password is incorrect.'),
          outcome: { signedIn: false, error: 'invalid_credentials: The e-mail address or password is incorrect.' },
        },
        {
          name: 'a text with a code',
          answer: refuse('INVALID_CREDENTIALS:  Wrong password. '),
          outcome: { signedIn: false, error: 'Wrong password.' },
        },
        {
          name: 'EMAIL_NOT_VERIFIED',
          answer: refuse('EMAIL_NOT_VERIFIED: Verify your e-mail address first.'),
          outcome: { signedIn: false, error: '', to: { path: '/verify-email', email: 'a@example.test' } },
        },
        {
          name: 'an answer with an error field',
          answer: () => ({ error: 'Account locked' }),
          outcome: { signedIn: false, error: 'Account locked' },
        },
        {
          name: 'ok without an account',
          answer: () => ({ status: 'ok' }),
          outcome: { signedIn: false, error: UNEXPECTED_RESPONSE },
        },
        {
          name: 'an answer that only registration expects',
          answer: () => ({ status: 'verification_required', email: 'a@example.test' }),
          outcome: { signedIn: false, error: UNEXPECTED_RESPONSE },
        },
      ],
    },
    {
      name: 'register',
      cmd: 'cloud_register',
      call: (auth) => auth.register('a@example.test', 'secret-pw', 'A'),
      sent: { email: 'a@example.test', password: 'secret-pw', display_name: 'A' },
      cases: [
        { name: 'ok with an account', answer: okAnswer, outcome: signedInOutcome },
        {
          name: 'verification_required with the e-mail',
          answer: () => ({ status: 'verification_required', email: 'answered@example.test' }),
          outcome: { signedIn: false, error: '', to: { path: '/verify-email', email: 'answered@example.test' } },
        },
        {
          name: 'verification_required without the e-mail',
          answer: () => ({ status: 'verification_required' }),
          outcome: { signedIn: false, error: '', to: { path: '/verify-email', email: 'a@example.test' } },
        },
        {
          name: 'EMAIL_NOT_VERIFIED, which is not turned into a navigation',
          answer: refuse('EMAIL_NOT_VERIFIED: Verify first.'),
          outcome: { signedIn: false, error: 'Verify first.' },
        },
        {
          name: 'an answer with an error field',
          answer: () => ({ error: 'Registration closed' }),
          outcome: { signedIn: false, error: 'Registration closed' },
        },
        {
          name: 'an unexpected answer',
          answer: () => ({ created: true }),
          outcome: { signedIn: false, error: UNEXPECTED_RESPONSE },
        },
      ],
    },
    {
      name: 'verifyEmail',
      cmd: 'cloud_verify_email',
      call: (auth) => auth.verifyEmail('a@example.test', '123456'),
      sent: { email: 'a@example.test', code: '123456' },
      cases: [
        { name: 'ok with an account', answer: okAnswer, outcome: signedInOutcome },
        {
          name: 'an answer with an error field',
          answer: () => ({ error: 'Try again' }),
          outcome: { signedIn: false, error: UNEXPECTED_RESPONSE },
        },
        {
          name: 'a failure with a code',
          answer: refuse('CODE_EXPIRED: The code has expired.'),
          outcome: { signedIn: false, error: 'The code has expired.' },
        },
      ],
    },
  ];

  for (const flow of flows) {
    describe(flow.name, () => {
      for (const c of flow.cases) {
        it(`settles ${c.name}`, async () => {
          const name = `${flow.name}: ${c.name}`;
          native.handlers[flow.cmd] = c.answer;
          const auth = create();
          auth.error.set('an earlier error');
          const done = flow.call(auth);
          expect(auth.loading()).withContext(name).toBeTrue();
          expect(auth.error()).withContext(name).toBe('');
          await done;
          expect(native.called(flow.cmd)).withContext(name).toEqual([flow.sent]);
          expectOutcome(auth, name, c.outcome);
        });
      }
    });
  }
  describe('code and password requests', () => {
    const cases: {
      name: string;
      cmd: string;
      call: (auth: AuthService) => Promise<void>;
      args: Record<string, unknown>;
      /** Whether `error` is emptied before the call (else only after it succeeded). */
      clearsFirst: boolean;
    }[] = [
      {
        name: 'resendCode',
        cmd: 'cloud_resend_code',
        call: (auth) => auth.resendCode('a@example.test', 'signup_verify'),
        args: { email: 'a@example.test', purpose: 'signup_verify' },
        clearsFirst: false,
      },
      {
        name: 'forgotPassword',
        cmd: 'cloud_forgot_password',
        call: (auth) => auth.forgotPassword('a@example.test'),
        args: { email: 'a@example.test' },
        clearsFirst: true,
      },
      {
        name: 'resetPassword',
        cmd: 'cloud_reset_password',
        call: (auth) => auth.resetPassword('a@example.test', '123456', 'new-secret-pw'),
        args: { email: 'a@example.test', code: '123456', new_password: 'new-secret-pw' },
        clearsFirst: true,
      },
    ];
    for (const c of cases) {
      it(`${c.name} sends its command and empties the error`, async () => {
        native.handlers[c.cmd] = () => ({ status: 'ok' });
        const auth = create();
        auth.error.set('earlier');
        const done = c.call(auth);
        expect(auth.error()).withContext(c.name).toBe(c.clearsFirst ? '' : 'earlier');
        await done;
        expect(auth.error()).withContext(c.name).toBe('');
        expect(native.called(c.cmd)).withContext(c.name).toEqual([c.args]);
      });

      it(`${c.name} sets the error without its code and passes the failure on`, async () => {
        native.handlers[c.cmd] = refuse('RATE_LIMITED: Too many requests.');
        const auth = create();
        let rejected: unknown;
        await c.call(auth).catch((err: unknown) => (rejected = err));
        expect(rejected).withContext(c.name).toBe('RATE_LIMITED: Too many requests.');
        expect(auth.error()).withContext(c.name).toBe('Too many requests.');
      });
    }
  });

  describe('browser sign-in in the shell', () => {
    it('starts with the provider and waits', async () => {
      native.handlers['cloud_oauth_start'] = () => ({ status: 'connecting' });
      const auth = create();
      auth.error.set('earlier');
      await auth.loginWithApple();
      expect(native.called('cloud_oauth_start')).toEqual([{ provider: 'apple' }]);
      expect(auth.oauthPending()).toBeTrue();
      expect(auth.error()).toBe('');
      await auth.loginWithGoogle();
      expect(native.called('cloud_oauth_start')[1]).toEqual({ provider: 'google' });
    });

    it('shows its text when the start fails', async () => {
      spyOn(console, 'error');
      native.handlers['cloud_oauth_start'] = refuse('Could not bind OAuth callback server to any port in 17343-17352');
      const auth = create();
      await auth.loginWithGoogle();
      expect(auth.oauthPending()).toBeFalse();
      expect(auth.error()).toBe(START_LOGIN_FAILED);
    });

    const events: { name: string; payload: unknown; account?: unknown; error?: string }[] = [
      { name: 'success with an account', payload: { success: true, result: { status: 'ok', account: accountA } }, account: accountA },
      { name: 'success without a result', payload: { success: true }, account: null },
      { name: 'failure with its text', payload: { success: false, error: 'Login timed out. Please try again.' }, error: 'Login timed out. Please try again.' },
      { name: 'failure without a text', payload: { success: false }, error: LOGIN_FAILED },
    ];
    for (const e of events) {
      it(`settles "cloud_oauth_complete" with ${e.name}`, async () => {
        native.handlers['cloud_oauth_start'] = () => ({ status: 'connecting' });
        const auth = create();
        await auth.loginWithGoogle();
        await settle();
        native.emit('cloud_oauth_complete', e.payload);
        expect(auth.oauthPending()).withContext(e.name).toBeFalse();
        expect(auth.loading()).withContext(e.name).toBeFalse();
        if (e.error !== undefined) {
          expect(auth.authenticated()).withContext(e.name).toBeFalse();
          expect(auth.error()).withContext(e.name).toBe(e.error);
          expect(auth.oauthSuccess()).withContext(e.name).toBeFalse();
          expect(cache.preload).not.toHaveBeenCalled();
          return;
        }
        expect(auth.authenticated()).withContext(e.name).toBeTrue();
        expect(auth.account()).withContext(e.name).toEqual(e.account as never);
        expect(auth.oauthSuccess()).withContext(e.name).toBeTrue();
        expect(cache.preload).toHaveBeenCalledTimes(1);
        jasmine.clock().tick(OAUTH_SUCCESS_MS - 1);
        expect(router.navigateByUrl).not.toHaveBeenCalled();
        jasmine.clock().tick(1);
        expect(auth.oauthSuccess()).withContext(e.name).toBeFalse();
        expect(router.navigateByUrl).toHaveBeenCalledOnceWith('/');
      });
    }
  });

  describe('browser sign-in outside the shell', () => {
    beforeEach(() => (desktop.isDesktop = false));

    it('keeps a fresh state and sends the page to the auth server', async () => {
      const auth = create();
      await auth.loginWithGoogle();
      expect(native.calls).toEqual([]);
      const state = sessionStorage.getItem(OAUTH_STATE_KEY) ?? '';
      expect(state).toMatch(/^[A-Za-z0-9]{32}$/);
      const redirect = encodeURIComponent(`${window.location.origin}/login?oauth_callback=1`);
      expect(leftFor).toEqual([`https://auth.wexo.app/auth/google?client=web&redirect_uri=${redirect}&state=${state}`]);

      await auth.loginWithApple();
      expect(sessionStorage.getItem(OAUTH_STATE_KEY)).not.toBe(state);
    });

    it('signs in with the profile when the state answers the kept one', async () => {
      const fetchSpy = spyOn(window, 'fetch').and.resolveTo(
        new Response(JSON.stringify(accountA), { status: 200, headers: { 'Content-Type': 'application/json' } }),
      );
      sessionStorage.setItem(OAUTH_STATE_KEY, 'kept-state');
      const auth = create();
      await auth.handleBrowserOAuthCallback('tok.en.x', 'kept-state');
      expect(fetchSpy).toHaveBeenCalledOnceWith('https://auth.wexo.app/auth/me', {
        headers: { Authorization: 'Bearer tok.en.x' },
      });
      expect(auth.authenticated()).toBeTrue();
      expect(auth.account()).toEqual(accountA);
      expect(sessionStorage.getItem(OAUTH_STATE_KEY)).toBeNull();
    });

    const refused: { name: string; kept: string | null; given: string | null; reply?: Response }[] = [
      { name: 'a different state', kept: 'kept-state', given: 'other-state' },
      { name: 'no state given', kept: 'kept-state', given: null },
      { name: 'no state kept', kept: null, given: 'kept-state' },
      { name: 'a refused profile request', kept: 'kept-state', given: 'kept-state', reply: new Response('{}', { status: 401 }) },
    ];
    for (const r of refused) {
      it(`fails the sign-in with ${r.name}`, async () => {
        spyOn(console, 'error');
        const fetchSpy = spyOn(window, 'fetch').and.resolveTo(r.reply ?? new Response('{}', { status: 200 }));
        if (r.kept !== null) sessionStorage.setItem(OAUTH_STATE_KEY, r.kept);
        const auth = create();
        await auth.handleBrowserOAuthCallback('tok.en.x', r.given);
        expect(auth.authenticated()).withContext(r.name).toBeFalse();
        expect(auth.error()).withContext(r.name).toBe(LOGIN_FAILED);
        expect(fetchSpy).toHaveBeenCalledTimes(r.reply ? 1 : 0);
        expect(sessionStorage.getItem(OAUTH_STATE_KEY)).withContext(r.name).toBeNull();
      });
    }

    it('forgets the kept state on request', () => {
      sessionStorage.setItem(OAUTH_STATE_KEY, 'kept-state');
      create().clearBrowserOAuthState();
      expect(sessionStorage.getItem(OAUTH_STATE_KEY)).toBeNull();
    });
  });

  describe('sign-in from a "wexo://auth/callback" link', () => {
    const IGNORED = '[Security] auth callback does not answer a sign-in started here — ignoring';

    beforeEach(() => {
      native.handlers['cloud_oauth_login'] = () => ({ status: 'ok', account: accountA });
    });

    const states: { name: string; kept: string | null; given: string | null; signsIn: boolean }[] = [
      { name: 'the kept state', kept: 'S1', given: 'S1', signsIn: true },
      { name: 'no state in the link', kept: 'S1', given: null, signsIn: false },
      { name: 'an empty state in the link', kept: 'S1', given: '', signsIn: false },
      { name: 'a different state', kept: 'S1', given: 'S2', signsIn: false },
      { name: 'no sign-in started here', kept: null, given: 'S1', signsIn: false },
    ];
    for (const s of states) {
      it(`with ${s.name} ${s.signsIn ? 'signs in' : 'is ignored'}`, async () => {
        const warn = spyOn(console, 'warn');
        if (s.kept !== null) sessionStorage.setItem(OAUTH_STATE_KEY, s.kept);
        const auth = create();
        await auth.handleOAuthCallback('a.b.c', 'refresh-1', s.given);
        expect(auth.authenticated()).withContext(s.name).toBe(s.signsIn);
        expect(native.called('cloud_oauth_login'))
          .withContext(s.name)
          .toEqual(s.signsIn ? [{ access_token: 'a.b.c', refresh_token: 'refresh-1' }] : []);
        if (s.signsIn) {
          expect(auth.oauthSuccess()).toBeTrue();
          expect(warn).not.toHaveBeenCalledWith(IGNORED);
        } else {
          expect(warn).toHaveBeenCalledWith(IGNORED);
          expect(auth.error()).withContext(s.name).toBe('');
          expect(auth.loading()).withContext(s.name).toBeTrue(); // still the start-up's
        }
        expect(sessionStorage.getItem(OAUTH_STATE_KEY)).withContext(s.name).toBeNull();
      });
    }

    it('is ignored when its state is used a second time', async () => {
      spyOn(console, 'warn');
      sessionStorage.setItem(OAUTH_STATE_KEY, 'S1');
      const auth = create();
      await auth.handleOAuthCallback('a.b.c', 'refresh-1', 'S1');
      auth.logout();
      await auth.handleOAuthCallback('a.b.c', 'refresh-1', 'S1');
      expect(native.called('cloud_oauth_login').length).toBe(1);
      expect(auth.authenticated()).toBeFalse();
      expect(console.warn).toHaveBeenCalledWith(IGNORED);
    });

    it('is skipped while a user is signed in, leaving the kept state', async () => {
      const log = spyOn(console, 'log');
      sessionStorage.setItem(OAUTH_STATE_KEY, 'S1');
      native.handlers['cloud_login'] = () => ({ status: 'ok', account: accountB });
      const auth = create();
      await auth.login('b@example.test', 'pw');
      await auth.handleOAuthCallback('a.b.c', 'refresh-1', 'S1');
      expect(log).toHaveBeenCalledWith('[Auth] Already authenticated, skipping deep-link callback');
      expect(native.called('cloud_oauth_login')).toEqual([]);
      expect(auth.account()).toEqual(accountB);
    });

    const answers: { name: string; answer: Handler; error: string }[] = [
      { name: 'an answer with an error', answer: () => ({ error: 'Token expired' }), error: 'Token expired' },
      { name: 'an unexpected answer', answer: () => ({ fine: true }), error: LOGIN_FAILED },
      { name: 'a failure', answer: refuse('HTTP 401 Unauthorized'), error: LOGIN_FAILED },
    ];
    for (const a of answers) {
      it(`shows "${a.error}" for ${a.name}`, async () => {
        spyOn(console, 'error');
        sessionStorage.setItem(OAUTH_STATE_KEY, 'S1');
        native.handlers['cloud_oauth_login'] = a.answer;
        const auth = create();
        await auth.handleOAuthCallback('a.b.c', 'refresh-1', 'S1');
        expect(auth.authenticated()).withContext(a.name).toBeFalse();
        expect(auth.error()).withContext(a.name).toBe(a.error);
        expect(auth.loading()).withContext(a.name).toBeFalse();
      });
    }

    it('does nothing when its answer comes after another sign-in completed', async () => {
      sessionStorage.setItem(OAUTH_STATE_KEY, 'S1');
      let answer: (value: unknown) => void = () => undefined;
      native.handlers['cloud_oauth_login'] = () => new Promise((resolve) => (answer = resolve));
      const auth = create();
      const link = auth.handleOAuthCallback('a.b.c', 'refresh-1', 'S1');
      await settle();
      native.emit('cloud_oauth_complete', { success: true, result: { status: 'ok', account: accountB } });
      answer({ status: 'ok', account: accountA });
      await link;
      expect(auth.account()).toEqual(accountB);
      expect(cache.preload).toHaveBeenCalledTimes(1);
    });
  });

  describe('logout', () => {
    it('signs out, purges the finance cache and opens /login, whatever cloud_logout answers', async () => {
      spyOn(console, 'warn');
      native.handlers['cloud_login'] = () => ({ status: 'ok', account: accountA });
      native.handlers['cloud_logout'] = refuse('relay did not stop');
      const auth = create();
      await auth.login('a@example.test', 'pw');
      router.navigateByUrl.calls.reset();
      auth.logout();
      expect(native.called('cloud_logout')).toEqual([{}]);
      expect(auth.authenticated()).toBeFalse();
      expect(auth.account()).toBeNull();
      expect(cache.purgeAllCaches).toHaveBeenCalledTimes(1);
      expect(router.navigateByUrl).toHaveBeenCalledOnceWith('/login');
      await settle();
      expect(auth.authenticated()).toBeFalse();
    });
  });

  describe('a change of the signed-in user', () => {
    const login = (account: unknown) => () => ({ status: 'ok', account });
    const cases: { name: string; steps: ((auth: AuthService) => Promise<void> | void)[]; calls: string[] }[] = [
      {
        name: 'the first sign-in of the page',
        steps: [(auth) => auth.login('a@example.test', 'pw')],
        calls: ['preload'],
      },
      {
        name: 'the same user again',
        steps: [
          (auth) => auth.login('a@example.test', 'pw'),
          (auth) => auth.login('a@example.test', 'pw'),
        ],
        calls: ['preload', 'preload'],
      },
      {
        name: 'another user while signed in',
        steps: [
          (auth) => auth.login('a@example.test', 'pw'),
          () => void (native.handlers['cloud_login'] = login(accountB)),
          (auth) => auth.login('b@example.test', 'pw'),
        ],
        calls: ['preload', 'purge', 'preload'],
      },
      {
        name: 'another user after a sign-out',
        steps: [
          (auth) => auth.login('a@example.test', 'pw'),
          (auth) => auth.logout(),
          () => void (native.handlers['cloud_login'] = login(accountB)),
          (auth) => auth.login('b@example.test', 'pw'),
        ],
        calls: ['preload', 'purge', 'purge', 'preload'],
      },
      {
        name: 'the same e-mail in other letters, without ids',
        steps: [
          () => void (native.handlers['cloud_login'] = login({ email: 'A@Example.test' })),
          (auth) => auth.login('a@example.test', 'pw'),
          () => void (native.handlers['cloud_login'] = login({ email: 'a@example.test' })),
          (auth) => auth.login('a@example.test', 'pw'),
        ],
        calls: ['preload', 'preload'],
      },
      {
        name: 'an account that names nobody after a known user',
        steps: [
          (auth) => auth.login('a@example.test', 'pw'),
          () => void (native.handlers['cloud_login'] = login({})),
          (auth) => auth.login('a@example.test', 'pw'),
        ],
        calls: ['preload', 'purge', 'preload'],
      },
      {
        name: 'another user through the browser sign-in',
        steps: [
          (auth) => auth.login('a@example.test', 'pw'),
          () => native.emit('cloud_oauth_complete', { success: true, result: { status: 'ok', account: accountB } }),
        ],
        calls: ['preload', 'purge', 'preload'],
      },
    ];
    for (const c of cases) {
      it(`purges before the next load on ${c.name} only when the user differs`, async () => {
        native.handlers['cloud_login'] = login(accountA);
        const auth = create();
        for (const step of c.steps) await step(auth);
        expect(cacheCalls).withContext(c.name).toEqual(c.calls);
      });
    }
  });

  describe('a change of user across a reload', () => {
    const cases: { name: string; before: string | null; account: unknown; purges: boolean }[] = [
      { name: 'the first sign-in of the tab', before: null, account: accountB, purges: false },
      { name: 'the same user as before the reload', before: 'id:b-2', account: accountB, purges: false },
      { name: 'another user than before the reload', before: 'id:a-1', account: accountB, purges: true },
      { name: 'an account that names nobody', before: 'id:a-1', account: {}, purges: true },
    ];
    for (const c of cases) {
      it(`${c.purges ? 'purges' : 'keeps'} the stored figures for ${c.name}`, async () => {
        spyOn(console, 'log');
        if (c.before !== null) sessionStorage.setItem(LAST_USER_KEY, c.before);
        native.handlers['cloud_account_status'] = () => ({ authenticated: true, account: c.account });
        const auth = create();
        await auth.checkAuth();
        expect(cacheCalls).withContext(c.name).toEqual(c.purges ? ['purge', 'preload'] : ['preload']);
      });
    }
  });

  describe('refreshAccount', () => {
    const cases: { name: string; status: Handler; account: unknown }[] = [
      { name: 'a signed-in answer', status: () => ({ authenticated: true, account: accountB }), account: accountB },
      { name: 'a signed-in answer without an account', status: () => ({ authenticated: true }), account: null },
      { name: 'a signed-out answer', status: () => ({ authenticated: false }), account: accountA },
      { name: 'a failure', status: refuse('no host'), account: accountA },
    ];
    for (const c of cases) {
      it(`after ${c.name} holds the right account`, async () => {
        native.handlers['cloud_login'] = () => ({ status: 'ok', account: accountA });
        native.handlers['cloud_account_status'] = c.status;
        const auth = create();
        await auth.login('a@example.test', 'pw');
        await auth.refreshAccount();
        expect(auth.account()).withContext(c.name).toEqual(c.account as never);
        expect(auth.authenticated()).withContext(c.name).toBeTrue();
      });
    }
  });
});

describe('extractErrorCode', () => {
  const cases: { text: string; code: string | null; rest: string }[] = [
    { text: 'EMAIL_NOT_VERIFIED: Verify your e-mail.', code: 'EMAIL_NOT_VERIFIED', rest: 'Verify your e-mail.' },
    { text: 'A1_B:   spaced out  ', code: 'A1_B', rest: 'spaced out' },
    { text: 'CODE: first: second', code: 'CODE', rest: 'first: second' },
    { text: 'CODE:', code: 'CODE', rest: '' },
    { text: 'invalid_credentials: The password is wrong.', code: null, rest: 'invalid_credentials: The password is wrong.' },
    { text: 'Bad Code: with blanks', code: null, rest: 'Bad Code: with blanks' },
    { text: 'BAD CODE: a blank', code: null, rest: 'BAD CODE: a blank' },
    { text: '1ABC: starts with a digit', code: null, rest: '1ABC: starts with a digit' },
    { text: '_ABC: starts with a line', code: null, rest: '_ABC: starts with a line' },
    { text: 'No colon at all', code: null, rest: 'No colon at all' },
    { text: '', code: null, rest: '' },
  ];
  for (const c of cases) {
    it(`splits "${c.text}"`, () => {
      expect(extractErrorCode(c.text)).toEqual({ code: c.code, text: c.rest });
    });
  }
});
