import { ChangeDetectionStrategy, Component, OnDestroy, computed, inject, signal } from '@angular/core';
import { Router, RouterLink } from '@angular/router';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { AuthService } from '../core/auth/auth.service';
import { IconPipe } from '../shared/icon/icon.pipe';
import { CodeField } from './code-field';
import { EmailField } from './email-field';
import { PasswordChecklist } from './password-checklist';
import { PasswordField } from './password-field';
import { ResendCooldown } from './resend-cooldown';
import { ResendRow } from './resend-row';
import { SignInFrame } from './sign-in-frame';
import { isStrongPassword, isValidCode, isValidEmail } from './validators';

export type ResetStep = 'request' | 'reset' | 'done';

/** A new password in three steps: ask for a code, enter it with the new password, done. */
@Component({
  selector: 'app-wexo-forgot-password',
  imports: [CodeField, EmailField, HugeiconsIconComponent, IconPipe, PasswordChecklist, PasswordField, ResendRow, RouterLink, SignInFrame],
  templateUrl: './forgot-password.html',
  styleUrls: ['./sign-in-form.css', './forgot-password.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class ForgotPassword implements OnDestroy {
  protected readonly auth = inject(AuthService);
  private readonly router = inject(Router);
  private readonly cooldown = new ResendCooldown();

  readonly step = signal<ResetStep>('request');
  readonly email = signal('');
  readonly code = signal('');
  readonly newPassword = signal('');
  readonly showPassword = signal(false);
  readonly submitting = signal(false);
  readonly resendIn = this.cooldown.resendIn;
  readonly resendFlash = this.cooldown.resendFlash;

  readonly emailValid = computed(() => isValidEmail(this.email()));
  readonly passwordValid = computed(() => isStrongPassword(this.newPassword()));
  readonly canSubmitReset = computed(() => isValidCode(this.code()) && this.passwordValid() && !this.submitting());

  ngOnDestroy(): void {
    this.cooldown.dispose();
  }

  emailEdited(): void {
    this.auth.error.set('');
  }

  fieldEdited(): void {
    if (this.auth.error()) this.auth.error.set('');
  }

  async sendCode(): Promise<void> {
    if (!this.emailValid() || this.submitting()) return;
    this.submitting.set(true);
    this.auth.error.set('');
    try {
      await this.auth.forgotPassword(this.email().trim());
      this.step.set('reset');
      this.cooldown.start();
    } catch {
      // The service has put the failure under the form.
    } finally {
      this.submitting.set(false);
    }
  }

  async resetPassword(): Promise<void> {
    if (!this.canSubmitReset()) return;
    this.submitting.set(true);
    try {
      await this.auth.resetPassword(this.email().trim(), this.code(), this.newPassword());
      this.step.set('done');
      this.cooldown.stop();
    } catch {
      // The service has put the failure under the form.
    } finally {
      this.submitting.set(false);
    }
  }

  resend(): void {
    void this.cooldown.resend(() => this.auth.resendCode(this.email().trim(), 'password_reset'));
  }

  /** Back to the first step with the same e-mail address. */
  useDifferentEmail(): void {
    this.step.set('request');
    this.code.set('');
    this.newPassword.set('');
    this.auth.error.set('');
    this.cooldown.stop();
  }

  backToSignIn(): void {
    this.auth.error.set('');
    void this.router.navigateByUrl('/login');
  }
}
