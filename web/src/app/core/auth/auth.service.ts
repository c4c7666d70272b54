import { Injectable, InjectionToken, inject, signal } from '@angular/core';
import { Router } from '@angular/router';
import { filter, firstValueFrom } from 'rxjs';

import { BudgetCacheService, StoredDashboardRequest } from '../finance/budget-cache.service';
import { RequestArgs, RequestName, RequestResult } from '../native/bridge-requests';
import { BridgeService } from '../native/bridge.service';
import { CloudAccount, CloudOAuthComplete } from '../native/commands';
import { DesktopService } from '../native/desktop.service';
import { readSessionEntry, removeSessionEntry, writeSessionEntry } from '../storage/session-storage';
import { ErrorCode, extractErrorCode } from './error-code';
import { SignInState } from './sign-in-state';

/** The cloud auth server's address, for the sign-in of a page served outside the shell. */
export const CLOUD_AUTH_BASE = new InjectionToken<string>('CLOUD_AUTH_BASE', {
  providedIn: 'root',
  factory: () => 'https://auth.wexo.app',
});

/** The cloud API server's address; server-sent links on its host may be opened. */
export const CLOUD_API_BASE = new InjectionToken<string>('CLOUD_API_BASE', {
  providedIn: 'root',
  factory: () => 'https://api.wexo.app',
});

/** The payment service's address, which hosts the seller payout onboarding. */
export const PAYMENT_SERVICE_BASE = new InjectionToken<string>('PAYMENT_SERVICE_BASE', {
  providedIn: 'root',
  factory: () => 'https://connect.stripe.com',
});

/** Sends the whole page to another address (outside the shell's browser sign-in). */
export const LEAVE_PAGE = new InjectionToken<(url: string) => void>('LEAVE_PAGE', {
  providedIn: 'root',
  factory: () => (url: string) => window.location.assign(url),
});

/** Session-storage key of the state of a browser sign-in that this page started. */
export const OAUTH_STATE_KEY = 'wexo_oauth_state';
/**
 * Session-storage key of who signed in last in this tab ("id:…" or "email:…",
 * empty when the account named nobody). It lives as long as the finance
 * cache's own entries, so that a reload that finds another user signed in
 * also purges what the user before left.
 */
export const LAST_USER_KEY = 'wexo.auth.lastUser';
/** How long the success state of a browser or link sign-in shows before the dashboard opens. */
export const OAUTH_SUCCESS_MS = 1_500;

export const UNEXPECTED_RESPONSE = 'Unexpected response from server';
export const LOGIN_FAILED = 'Login failed. Please try again.';
export const START_LOGIN_FAILED = 'Failed to start login. Please try again.';

const STATE_ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789';
const STATE_LENGTH = 32;

/** The outcome of one `sendRpc` request. */
type RpcOutcome<K extends RequestName> = { ok: true; result: RequestResult<K> } | { ok: false; error: string };

function errorText(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

/** The account of an answer that signs in, or undefined when the answer does not. */
function signedInAccount(answer: unknown): CloudAccount | undefined {
  if (!isObject(answer) || answer['status'] !== 'ok' || !isObject(answer['account'])) return undefined;
  return answer['account'] as CloudAccount;
}

/** Who an account belongs to: its id, else its e-mail; null when it names neither. */
function identityOf(account: CloudAccount | null): string | null {
  if (typeof account?.id === 'string' && account.id) return `id:${account.id}`;
  if (typeof account?.email === 'string' && account.email) return `email:${account.email.trim().toLowerCase()}`;
  return null;
}

/**
 * The page's view of the cloud sign-in, and every way into and out of it.
 * `loading`, `authenticated` and `account` are the `SignInState` that the
 * route guards read. Each successful sign-in starts the shared finance cache;
 * sign-out and a sign-in of another user than the one before purge it first,
 * so that nobody sees another user's figures.
 */
@Injectable({ providedIn: 'root' })
export class AuthService {
  private readonly desktop = inject(DesktopService);
  private readonly bridge = inject(BridgeService);
  private readonly cache = inject(BudgetCacheService);
  private readonly router = inject(Router);
  private readonly authBase = inject(CLOUD_AUTH_BASE);
  private readonly leavePage = inject(LEAVE_PAGE);
  private readonly state = inject(SignInState);

  /** True at start and while a sign-in request runs; false once the start-up check has ended. */
  readonly loading = this.state.loading;
  readonly authenticated = this.state.authenticated;
  /** The signed-in account as the cloud commands return it, or null. */
  readonly account = this.state.account;
  /** The message that the sign-in forms show. */
  readonly error = signal('');
  /**
   * How the cloud hands out the code of the last registration that waits for
   * it: "terminal" when it prints the code rather than mailing it (Wexo's own
   * account server does); empty for mail.
   */
  readonly codeDelivery = signal('');
  /** True while a browser sign-in waits for its result. */
  readonly oauthPending = signal(false);
  /** True for a moment after a browser or link sign-in, while the sign-in screen shows its success. */
  readonly oauthSuccess = signal(false);

  private successTimer: ReturnType<typeof setTimeout> | undefined;

  constructor() {
    this.desktop
      .listen<CloudOAuthComplete>('cloud_oauth_complete', (payload) => this.onBrowserSignInComplete(payload))
      .catch((err: unknown) => console.warn('[Auth] could not listen for cloud_oauth_complete:', err));
  }

  /**
   * The start-up check of the stored session; ends `loading`. The host
   * answers `cloud_account_status` only once it has checked the session that
   * it restored at start, so the page asks at once rather than waiting for
   * "auth_ready", which the host sends once, mostly before the page listens.
   * A signed-in session's preload takes `storedDashboard`, the stored
   * dashboard asked for ahead; without a session it is dropped.
   */
  async checkAuth(storedDashboard?: StoredDashboardRequest): Promise<void> {
    this.loading.set(true);
    try {
      const status = await this.desktop.invoke('cloud_account_status', {});
      if (status.authenticated) {
        console.log('[Auth] Authenticated from persisted session');
        this.setSignedIn(status.account ?? null);
        void this.cache.preload(storedDashboard);
      } else {
        console.log('[Auth] No persisted session');
        this.authenticated.set(false);
        this.account.set(null);
      }
    } catch (err) {
      console.error('[Auth] checkAuth failed:', err);
    }
    this.loading.set(false);
  }

  /** E-mail and password sign-in; an unverified account goes to "/verify-email". */
  async login(email: string, password: string): Promise<void> {
    this.error.set('');
    this.loading.set(true);
    const outcome = await this.rpc('cloud_login', { email, password });
    if (!outcome.ok) {
      const { code, text } = extractErrorCode(outcome.error);
      this.loading.set(false);
      if (code === 'EMAIL_NOT_VERIFIED') {
        void this.router.navigate(['/verify-email'], { queryParams: { email } });
      } else {
        this.error.set(text);
      }
      return;
    }
    this.settleSignInAnswer(outcome.result);
  }

  /** Registration; an account that needs its e-mail verified goes to "/verify-email". */
  async register(email: string, password: string, displayName: string): Promise<void> {
    this.error.set('');
    this.loading.set(true);
    const outcome = await this.rpc('cloud_register', { email, password, display_name: displayName });
    if (!outcome.ok) {
      this.error.set(extractErrorCode(outcome.error).text);
      this.loading.set(false);
      return;
    }
    const answer: unknown = outcome.result;
    if (isObject(answer) && answer['status'] === 'verification_required') {
      const answered = answer['email'];
      const delivery = answer['code_delivery'];
      this.codeDelivery.set(typeof delivery === 'string' ? delivery : '');
      this.loading.set(false);
      void this.router.navigate(['/verify-email'], {
        queryParams: { email: typeof answered === 'string' && answered ? answered : email },
      });
      return;
    }
    this.settleSignInAnswer(answer);
  }

  async verifyEmail(email: string, code: string): Promise<void> {
    this.error.set('');
    this.loading.set(true);
    try {
      const account = signedInAccount(await this.desktop.invoke('cloud_verify_email', { email, code }));
      if (account) {
        this.signIn(account);
        return;
      }
      this.error.set(UNEXPECTED_RESPONSE);
    } catch (err) {
      this.error.set(extractErrorCode(errorText(err)).text);
    }
    this.loading.set(false);
  }

  /** Sends a new code; `error` is emptied only once that succeeded. Rejects with the command's error. */
  async resendCode(email: string, purpose: string): Promise<void> {
    await this.failingWithError(() => this.desktop.invoke('cloud_resend_code', { email, purpose }));
    this.error.set('');
  }

  /** Rejects with the command's error after setting `error`. */
  async forgotPassword(email: string): Promise<void> {
    this.error.set('');
    await this.failingWithError(() => this.desktop.invoke('cloud_forgot_password', { email }));
  }

  /** Rejects with the command's error after setting `error`. */
  async resetPassword(email: string, code: string, newPassword: string): Promise<void> {
    this.error.set('');
    await this.failingWithError(() =>
      this.desktop.invoke('cloud_reset_password', { email, code, new_password: newPassword }),
    );
  }

  loginWithGoogle(): Promise<void> {
    return this.startBrowserSignIn('google');
  }

  loginWithApple(): Promise<void> {
    return this.startBrowserSignIn('apple');
  }

  /**
   * Sign-in from a "wexo://auth/callback" link. The link counts only when its
   * `state` answers a browser sign-in that this page started and still waits
   * for; the kept state is used up by the first link that presents it. Any
   * other link is ignored with a console line: a link is something any web
   * page can make the system open.
   */
  async handleOAuthCallback(accessToken: string, refreshToken: string, state: string | null): Promise<void> {
    if (this.authenticated()) {
      console.log('[Auth] Already authenticated, skipping deep-link callback');
      return;
    }
    if (!this.takeKeptState(state)) {
      console.warn('[Security] auth callback does not answer a sign-in started here — ignoring');
      return;
    }
    this.loading.set(true);
    this.oauthPending.set(false);
    this.error.set('');
    try {
      const answer: unknown = await this.desktop.invoke('cloud_oauth_login', {
        access_token: accessToken,
        refresh_token: refreshToken,
      });
      if (this.authenticated()) return;
      if (isObject(answer) && answer['status'] === 'ok') {
        const account = answer['account'];
        this.completeBrowserSignIn(isObject(account) ? (account as CloudAccount) : null);
      } else {
        this.failBrowserSignIn(isObject(answer) && typeof answer['error'] === 'string' ? answer['error'] : LOGIN_FAILED);
      }
    } catch (err) {
      console.error('[Auth] deep-link sign-in failed:', err);
      if (!this.authenticated()) this.failBrowserSignIn(LOGIN_FAILED);
    }
  }

  /** The return of a browser sign-in of a page served outside the shell. */
  async handleBrowserOAuthCallback(accessToken: string, state: string | null): Promise<void> {
    if (!this.takeKeptState(state)) {
      this.failBrowserSignIn(LOGIN_FAILED);
      return;
    }
    this.loading.set(true);
    this.oauthPending.set(false);
    this.error.set('');
    try {
      const reply = await fetch(`${this.authBase}/auth/me`, { headers: { Authorization: `Bearer ${accessToken}` } });
      if (!reply.ok) throw new Error(`HTTP ${reply.status}`);
      const profile: unknown = await reply.json();
      if (!isObject(profile)) throw new Error('the profile is not an object');
      this.completeBrowserSignIn(profile as CloudAccount);
    } catch (err) {
      console.error('[Auth] browser sign-in failed:', err);
      this.failBrowserSignIn(LOGIN_FAILED);
    }
  }

  /** Forgets the state of a browser sign-in that this page started. */
  clearBrowserOAuthState(): void {
    removeSessionEntry(OAUTH_STATE_KEY);
  }

  /** Signs out on this desktop, forgets the cached figures and opens "/login". */
  logout(): void {
    this.desktop.invoke('cloud_logout', {}).catch((err: unknown) => console.warn('[Auth] cloud_logout failed:', err));
    this.authenticated.set(false);
    this.account.set(null);
    this.cache.purgeAllCaches();
    void this.router.navigateByUrl('/login');
  }

  /** Reloads the signed-in account; a signed-out answer or a failure changes nothing. */
  async refreshAccount(): Promise<void> {
    const outcome = await this.rpc('cloud_account_status', {});
    if (outcome.ok && outcome.result.authenticated) this.account.set(outcome.result.account ?? null);
  }

  /** Splits a failure text into its leading code and the rest. */
  extractErrorCode(text: string): ErrorCode {
    return extractErrorCode(text);
  }

  // ---- inside ---------------------------------------------------------------------

  /** Sends a request through the bridge; the outcome is the first "rpc_response" with its id. */
  private async rpc<K extends RequestName>(cmd: K, args: RequestArgs<K>): Promise<RpcOutcome<K>> {
    const id = this.bridge.sendRpc(cmd, args);
    // The response is published a turn later, after this subscription.
    const response = await firstValueFrom(this.bridge.onPayload('rpc_response').pipe(filter((r) => r.id === id)));
    if (response.error !== undefined) return { ok: false, error: response.error };
    return { ok: true, result: response.result as RequestResult<K> };
  }

  /** The answer of `cloud_login` or `cloud_register` that is not a failure. */
  private settleSignInAnswer(answer: unknown): void {
    const account = signedInAccount(answer);
    if (account) {
      this.signIn(account);
      return;
    }
    const error = isObject(answer) ? answer['error'] : undefined;
    this.error.set(typeof error === 'string' ? error : UNEXPECTED_RESPONSE);
    this.loading.set(false);
  }

  private async failingWithError<T>(call: () => Promise<T>): Promise<T> {
    try {
      return await call();
    } catch (err) {
      this.error.set(extractErrorCode(errorText(err)).text);
      throw err;
    }
  }

  /** Sets the signed-in state; a user other than the one before finds the cache purged. */
  private setSignedIn(account: CloudAccount | null): void {
    const identity = identityOf(account) ?? '';
    const before = readSessionEntry(LAST_USER_KEY);
    // An account that names nobody cannot be shown to be the same user.
    if (before !== null && (identity === '' || identity !== before)) this.cache.purgeAllCaches();
    writeSessionEntry(LAST_USER_KEY, identity);
    this.authenticated.set(true);
    this.account.set(account);
  }

  /** What every successful sign-in of a form does. */
  private signIn(account: CloudAccount | null): void {
    this.setSignedIn(account);
    this.error.set('');
    this.loading.set(false);
    void this.cache.preload();
    void this.router.navigateByUrl('/');
  }

  private async startBrowserSignIn(provider: 'google' | 'apple'): Promise<void> {
    if (!this.desktop.isDesktop) {
      this.leaveForWebSignIn(provider);
      return;
    }
    this.oauthPending.set(true);
    this.error.set('');
    try {
      await this.desktop.invoke('cloud_oauth_start', { provider });
    } catch (err) {
      console.error('[Auth] cloud_oauth_start failed:', err);
      this.oauthPending.set(false);
      this.error.set(START_LOGIN_FAILED);
    }
  }

  private onBrowserSignInComplete(payload: CloudOAuthComplete): void {
    if (payload?.success === true) {
      const account = isObject(payload.result) ? payload.result.account : undefined;
      this.completeBrowserSignIn(isObject(account) ? account : null);
      return;
    }
    const error = isObject(payload) ? (payload as { error?: unknown }).error : undefined;
    this.failBrowserSignIn(typeof error === 'string' && error ? error : LOGIN_FAILED);
  }

  private completeBrowserSignIn(account: CloudAccount | null): void {
    this.setSignedIn(account);
    this.error.set('');
    this.loading.set(false);
    this.oauthPending.set(false);
    this.oauthSuccess.set(true);
    void this.cache.preload();
    clearTimeout(this.successTimer);
    this.successTimer = setTimeout(() => {
      this.oauthSuccess.set(false);
      void this.router.navigateByUrl('/');
    }, OAUTH_SUCCESS_MS);
  }

  private failBrowserSignIn(text: string): void {
    this.oauthPending.set(false);
    this.loading.set(false);
    this.error.set(text);
  }

  /** Outside the shell: keeps a fresh state and sends the page to the auth server's sign-in. */
  private leaveForWebSignIn(provider: 'google' | 'apple'): void {
    const state = randomState();
    if (!writeSessionEntry(OAUTH_STATE_KEY, state)) {
      // Without the kept state the return could not be checked: do not leave.
      console.error('[Auth] cannot keep the sign-in state');
      this.error.set(START_LOGIN_FAILED);
      return;
    }
    const redirect = `${window.location.origin}/login?oauth_callback=1`;
    this.leavePage(
      `${this.authBase}/auth/${provider}?client=web&redirect_uri=${encodeURIComponent(redirect)}` +
        `&state=${encodeURIComponent(state)}`,
    );
  }

  /** Uses up the kept sign-in state; true only when `given` is that state. */
  private takeKeptState(given: string | null): boolean {
    const kept = readSessionEntry(OAUTH_STATE_KEY);
    removeSessionEntry(OAUTH_STATE_KEY);
    return !!given && !!kept && given === kept;
  }
}

/** 32 letters and digits, each from one random byte modulo 62. */
function randomState(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(STATE_LENGTH));
  return Array.from(bytes, (byte) => STATE_ALPHABET[byte % STATE_ALPHABET.length]).join('');
}
