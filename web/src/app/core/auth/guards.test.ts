import { TestBed, fakeAsync, tick } from '@angular/core/testing';
import { ActivatedRouteSnapshot, Router, RouterStateSnapshot, UrlTree, provideRouter } from '@angular/router';
import { Observable, isObservable } from 'rxjs';

import { adminGuard } from './admin.guard';
import { SIGN_IN_WAIT_MS, authGuard } from './auth.guard';
import { SignInState } from './sign-in-state';

type GuardOutcome = boolean | UrlTree;

function runGuard(guard: typeof authGuard): GuardOutcome | Observable<GuardOutcome> {
  return TestBed.runInInjectionContext(
    () => guard({} as ActivatedRouteSnapshot, {} as RouterStateSnapshot) as GuardOutcome | Observable<GuardOutcome>,
  );
}

function url(outcome: GuardOutcome | undefined): string {
  return outcome instanceof UrlTree ? TestBed.inject(Router).serializeUrl(outcome) : String(outcome);
}

describe('route guards', () => {
  let state: SignInState;

  beforeEach(() => {
    TestBed.configureTestingModule({ providers: [provideRouter([])] });
    state = TestBed.inject(SignInState);
  });

  describe('authGuard', () => {
    it('admits a signed-in user once the sign-in check has ended', () => {
      state.loading.set(false);
      state.authenticated.set(true);
      expect(runGuard(authGuard)).toBeTrue();
    });

    it('sends a signed-out user to /login', () => {
      state.loading.set(false);
      expect(url(runGuard(authGuard) as GuardOutcome)).toBe('/login');
    });

    it('waits for the sign-in check and then decides', fakeAsync(() => {
      const outcome = runGuard(authGuard);
      expect(isObservable(outcome)).toBeTrue();
      let decided: GuardOutcome | undefined;
      (outcome as Observable<GuardOutcome>).subscribe((o) => (decided = o));
      TestBed.tick();
      tick(1_000);
      expect(decided).toBeUndefined();

      state.authenticated.set(true);
      state.loading.set(false);
      TestBed.tick();
      expect(decided).toBeTrue();
      tick(SIGN_IN_WAIT_MS);
    }));

    it('gives up after 30 seconds and sends the user to /login', fakeAsync(() => {
      let decided: GuardOutcome | undefined;
      let completed = false;
      (runGuard(authGuard) as Observable<GuardOutcome>).subscribe({
        next: (o) => (decided = o),
        complete: () => (completed = true),
      });
      TestBed.tick();
      tick(SIGN_IN_WAIT_MS - 1);
      expect(decided).toBeUndefined();
      tick(1);
      expect(url(decided)).toBe('/login');
      expect(completed).toBeTrue();

      // A check that ends later changes nothing.
      state.authenticated.set(true);
      state.loading.set(false);
      TestBed.tick();
      expect(url(decided)).toBe('/login');
    }));
  });

  describe('adminGuard', () => {
    it('admits an account whose role is admin', () => {
      state.account.set({ role: 'admin' });
      expect(runGuard(adminGuard)).toBeTrue();
    });

    it('sends any other account, or none, to /wexo-chat', () => {
      state.account.set({ role: 'user' });
      expect(url(runGuard(adminGuard) as GuardOutcome)).toBe('/wexo-chat');
      state.account.set(null);
      expect(url(runGuard(adminGuard) as GuardOutcome)).toBe('/wexo-chat');
    });
  });
});
