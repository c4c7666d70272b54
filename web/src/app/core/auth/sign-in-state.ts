import { Injectable, signal } from '@angular/core';

/** The signed-in cloud account as the cloud commands return it. */
export interface SignedInAccount {
  role?: string;
  [field: string]: unknown;
}

/**
 * The page's sign-in state, read by the route guards. `AuthService` exposes
 * these same signals as its own `loading`, `authenticated` and `account`: it
 * ends `loading` when its start-up check of the stored session has finished,
 * and sets `authenticated` and `account` on every sign-in and sign-out. Until
 * that check has ended, `loading` stays true.
 */
@Injectable({ providedIn: 'root' })
export class SignInState {
  /** True at start and while a sign-in request runs. */
  readonly loading = signal(true);
  readonly authenticated = signal(false);
  readonly account = signal<SignedInAccount | null>(null);
}
