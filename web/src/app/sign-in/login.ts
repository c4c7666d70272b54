import { Location } from '@angular/common';
import { ChangeDetectionStrategy, Component, OnInit, computed, inject, signal } from '@angular/core';
import { ActivatedRoute, RouterLink } from '@angular/router';

import { AuthService } from '../core/auth/auth.service';
import { EmailField } from './email-field';
import { PasswordChecklist } from './password-checklist';
import { PasswordField } from './password-field';
import { PRIVACY_URL, TERMS_URL } from './maker-pages';
import { SignInFrame } from './sign-in-frame';
import { isValidEmail, passwordFlags, registrationProblem, signInProblem } from './validators';

export type LoginMode = 'login' | 'register';

/**
 * Sign-in with e-mail and password, registration, and browser sign-in with
 * Google or Apple. The screen checks the fields and hands them to the
 * AuthService, which signs in and navigates.
 */
@Component({
  selector: 'app-wexo-login',
  imports: [EmailField, PasswordChecklist, PasswordField, RouterLink, SignInFrame],
  templateUrl: './login.html',
  styleUrls: ['./sign-in-form.css', './login.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class Login implements OnInit {
  protected readonly auth = inject(AuthService);
  private readonly route = inject(ActivatedRoute);
  private readonly location = inject(Location);

  readonly mode = signal<LoginMode>('login');
  readonly loginEmail = signal('');
  readonly loginPassword = signal('');
  readonly registerName = signal('');
  readonly registerEmail = signal('');
  readonly registerPassword = signal('');
  readonly showPassword = { login: signal(false), register: signal(false) };

  private readonly flags = computed(() => passwordFlags(this.registerPassword()));
  readonly pwHasMinLen = computed(() => this.flags().minLength);
  readonly pwHasUpper = computed(() => this.flags().upper);
  readonly pwHasLower = computed(() => this.flags().lower);
  readonly pwHasDigit = computed(() => this.flags().digit);
  readonly pwHasSpecial = computed(() => this.flags().special);
  readonly registerEmailInvalid = computed(() => this.registerEmail() !== '' && !isValidEmail(this.registerEmail()));

  readonly termsUrl = TERMS_URL;
  readonly privacyUrl = PRIVACY_URL;

  ngOnInit(): void {
    this.takeBrowserSignInReturn();
  }

  signIn(): void {
    const problem = signInProblem(this.loginEmail(), this.loginPassword());
    if (problem) {
      this.auth.error.set(problem);
      return;
    }
    void this.auth.login(this.loginEmail().trim(), this.loginPassword());
  }

  createAccount(): void {
    const problem = registrationProblem(this.registerName(), this.registerEmail(), this.registerPassword());
    if (problem) {
      this.auth.error.set(problem);
      return;
    }
    void this.auth.register(this.registerEmail().trim(), this.registerPassword(), this.registerName().trim());
  }

  /** Between sign-in and registration; the typed fields stay. */
  switchMode(mode: LoginMode): void {
    this.mode.set(mode);
    this.auth.error.set('');
  }

  signInWithGoogle(): void {
    void this.auth.loginWithGoogle();
  }

  signInWithApple(): void {
    void this.auth.loginWithApple();
  }

  /**
   * A browser sign-in outside the shell comes back here with
   * "oauth_callback" and its tokens in the address, which must not stay in
   * the history.
   */
  private takeBrowserSignInReturn(): void {
    const query = this.route.snapshot.queryParamMap;
    if (!query.has('oauth_callback')) return;
    this.location.replaceState('/login');
    const accessToken = query.get('access_token');
    if (accessToken) {
      void this.auth.handleBrowserOAuthCallback(accessToken, query.get('state'));
    } else {
      this.auth.clearBrowserOAuthState();
    }
  }
}
