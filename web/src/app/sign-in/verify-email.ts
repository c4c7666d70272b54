import { ChangeDetectionStrategy, Component, OnDestroy, OnInit, computed, inject, signal } from '@angular/core';
import { ActivatedRoute, Router, RouterLink } from '@angular/router';

import { AuthService } from '../core/auth/auth.service';
import { CodeField } from './code-field';
import { ResendCooldown } from './resend-cooldown';
import { ResendRow } from './resend-row';
import { SignInFrame } from './sign-in-frame';
import { isValidCode } from './validators';

/** The 8-digit code that finishes a registration, for the address in the query parameter "email". */
@Component({
  selector: 'app-wexo-verify-email',
  imports: [CodeField, ResendRow, RouterLink, SignInFrame],
  templateUrl: './verify-email.html',
  styleUrl: './sign-in-form.css',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class VerifyEmail implements OnInit, OnDestroy {
  protected readonly auth = inject(AuthService);
  private readonly route = inject(ActivatedRoute);
  private readonly router = inject(Router);
  private readonly cooldown = new ResendCooldown();

  readonly email = signal('');
  readonly code = signal('');
  readonly resendIn = this.cooldown.resendIn;
  readonly resendFlash = this.cooldown.resendFlash;
  readonly canVerify = computed(() => isValidCode(this.code()) && !this.auth.loading());
  /** The cloud prints its codes (Wexo's own account server): the screen says where, not "check your email". */
  readonly printed = computed(() => this.auth.codeDelivery() === 'terminal');

  ngOnInit(): void {
    this.email.set((this.route.snapshot.queryParamMap.get('email') ?? '').trim());
    if (this.email() === '') {
      void this.router.navigateByUrl('/login');
      return;
    }
    this.cooldown.start();
  }

  ngOnDestroy(): void {
    this.cooldown.dispose();
  }

  codeEdited(): void {
    if (this.auth.error()) this.auth.error.set('');
  }

  verify(): void {
    if (!this.canVerify()) return;
    void this.auth.verifyEmail(this.email(), this.code());
  }

  resend(): void {
    void this.cooldown.resend(() => this.auth.resendCode(this.email(), 'signup_verify'));
  }
}
