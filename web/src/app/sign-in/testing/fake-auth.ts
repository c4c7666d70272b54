import { signal } from '@angular/core';

import { AuthService } from '../../core/auth/auth.service';

type Operation =
  | 'login'
  | 'register'
  | 'verifyEmail'
  | 'resendCode'
  | 'forgotPassword'
  | 'resetPassword'
  | 'loginWithGoogle'
  | 'loginWithApple'
  | 'handleBrowserOAuthCallback'
  | 'clearBrowserOAuthState';

/**
 * The AuthService as the sign-in screens see it, for their tests: its state
 * as plain signals, each call recorded, and each operation's outcome
 * settable (a resolved promise unless `fail` names it).
 */
export class FakeAuth implements Pick<AuthService, Operation | 'loading' | 'authenticated' | 'error' | 'oauthPending' | 'oauthSuccess' | 'codeDelivery'> {
  readonly loading = signal(false);
  readonly authenticated = signal(false);
  readonly error = signal('');
  readonly oauthPending = signal(false);
  readonly oauthSuccess = signal(false);
  readonly codeDelivery = signal('');

  readonly calls: { op: Operation; args: unknown[] }[] = [];
  /** Operations that reject, with their texts; each also sets `error`, as the service does. */
  readonly fail = new Map<Operation, string>();

  login = (...args: unknown[]) => this.run('login', args);
  register = (...args: unknown[]) => this.run('register', args);
  verifyEmail = (...args: unknown[]) => this.run('verifyEmail', args);
  resendCode = (...args: unknown[]) => this.run('resendCode', args);
  forgotPassword = (...args: unknown[]) => this.run('forgotPassword', args);
  resetPassword = (...args: unknown[]) => this.run('resetPassword', args);
  loginWithGoogle = () => this.run('loginWithGoogle', []);
  loginWithApple = () => this.run('loginWithApple', []);
  handleBrowserOAuthCallback = (...args: unknown[]) => this.run('handleBrowserOAuthCallback', args);
  clearBrowserOAuthState = () => {
    this.calls.push({ op: 'clearBrowserOAuthState', args: [] });
  };

  /** The calls of one operation, each as its arguments. */
  callsOf(op: Operation): unknown[][] {
    return this.calls.filter((c) => c.op === op).map((c) => c.args);
  }

  private run(op: Operation, args: unknown[]): Promise<void> {
    this.calls.push({ op, args });
    const failure = this.fail.get(op);
    if (failure === undefined) return Promise.resolve();
    this.error.set(failure);
    return Promise.reject(failure);
  }
}

/** The provider that puts a FakeAuth in the AuthService's place. */
export function provideFakeAuth(fake: FakeAuth) {
  return { provide: AuthService, useValue: fake as unknown as AuthService };
}
