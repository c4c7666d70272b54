import { Injector, effect, inject, untracked } from '@angular/core';
import { CanActivateFn, Router, UrlTree } from '@angular/router';
import { Observable } from 'rxjs';

import { SignInState } from './sign-in-state';

/** How long the guard waits for the sign-in check before giving up. */
export const SIGN_IN_WAIT_MS = 30_000;

/**
 * Admits the signed-in area to a signed-in user and sends everyone else to
 * "/login". While the sign-in check still runs, waits for it to end, for at
 * most 30 seconds, after which it sends the user to "/login".
 */
export const authGuard: CanActivateFn = () => {
  const state = inject(SignInState);
  const router = inject(Router);
  const decide = (): boolean | UrlTree => (state.authenticated() ? true : router.parseUrl('/login'));

  if (!state.loading()) return decide();

  const injector = inject(Injector);
  return new Observable<boolean | UrlTree>((subscriber) => {
    const settle = (outcome: boolean | UrlTree) => {
      subscriber.next(outcome);
      subscriber.complete();
    };
    const checkEnded = effect(
      () => {
        if (!state.loading()) settle(untracked(decide));
      },
      { injector },
    );
    const gaveUp = setTimeout(() => settle(router.parseUrl('/login')), SIGN_IN_WAIT_MS);
    return () => {
      checkEnded.destroy();
      clearTimeout(gaveUp);
    };
  });
};
