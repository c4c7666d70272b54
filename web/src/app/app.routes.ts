import { Routes } from '@angular/router';

import { pageTitle } from './core/routing/page-title';
import { NotFound } from './not-found/not-found';
import { ForgotPassword } from './sign-in/forgot-password';
import { Login } from './sign-in/login';
import { VerifyEmail } from './sign-in/verify-email';

/** Every address of the page and its screen; the first route whose path matches wins. */
export const routes: Routes = [
  // ---- sign-in screens, outside the layout ----------------------------------
  { path: 'login', component: Login, title: pageTitle('Sign In') },
  { path: 'verify-email', component: VerifyEmail, title: pageTitle('Verify Email') },
  { path: 'forgot-password', component: ForgotPassword, title: pageTitle('Forgot Password') },
  { path: 'setup', redirectTo: '', pathMatch: 'full' },
  // ---- any other address ------------------------------------------------------
  { path: '**', component: NotFound, title: pageTitle('Not Found') },
];
