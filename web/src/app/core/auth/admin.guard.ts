import { inject } from '@angular/core';
import { CanActivateFn, Router } from '@angular/router';

import { SignInState } from './sign-in-state';

/** Admits the administration screen to an account whose role is "admin"; others go to "/wexo-chat". */
export const adminGuard: CanActivateFn = () => {
  const account = inject(SignInState).account();
  return account?.role === 'admin' ? true : inject(Router).parseUrl('/wexo-chat');
};
