import { Component } from '@angular/core';
import { TestBed, fakeAsync, flush, tick } from '@angular/core/testing';
import { Router } from '@angular/router';

import { ForgotPassword } from './forgot-password';
import { ScreenUnderTest, openScreen } from './testing/screen-harness';

@Component({ selector: 'app-test-login', template: 'login' })
class LoginStandIn {}

const routes = [
  { path: 'forgot-password', component: ForgotPassword },
  { path: 'login', component: LoginStandIn },
];

describe('app-wexo-forgot-password', () => {
  let s: ScreenUnderTest;

  const heading = () => s.root.querySelector('h1')?.textContent?.trim();
  const primary = () => s.root.querySelector<HTMLButtonElement>('button.primary')!;
  // The countdown's interval keeps the zone busy, so this waits one turn rather than for stability.
  const settle = async () => {
    await new Promise((resolve) => setTimeout(resolve));
    s.refresh();
  };

  async function toResetStep(): Promise<void> {
    s = await openScreen(routes, '/forgot-password', ForgotPassword);
    s.type('#reset-email', ' ada@example.com ');
    primary().click();
    await settle();
  }

  it('asks for the e-mail and sends the code only for a valid one', async () => {
    s = await openScreen(routes, '/forgot-password', ForgotPassword);
    expect(heading()).toBe('Forgot password?');
    expect(s.text()).toContain("Enter your email and we'll send you an 8-digit code to reset your password.");
    expect(s.root.querySelector('label[for="reset-email"]')!.textContent!.replace(/\s+/g, ' ').trim()).toBe('Email *');
    expect(s.text()).toContain('Remember your password? Back to sign in');
    expect(s.root.querySelector('a[href="/login"]')!.textContent!.trim()).toBe('Back to sign in');
    expect(s.text()).toContain(
      "Codes expire after 1 hour. Check your spam folder if you don't see one within a minute.",
    );
    expect(primary().textContent!.trim()).toBe('Send reset code');
    expect(primary().disabled).toBeTrue();

    s.type('#reset-email', 'ada@example');
    s.press('#reset-email', 'Enter');
    expect(s.auth.callsOf('forgotPassword')).toEqual([]);

    s.auth.error.set('old');
    s.type('#reset-email', ' ada@example.com ');
    expect(s.auth.error()).withContext('typing clears the error').toBe('');
    expect(primary().disabled).toBeFalse();
    s.press('#reset-email', 'Enter');
    expect(s.auth.callsOf('forgotPassword')).toEqual([['ada@example.com']]);
    expect(primary().textContent!.trim()).toBe('Sending...');
    expect(primary().disabled).toBeTrue();
    await settle();
    expect(heading()).toBe('Check your email');
  });

  it('stays on the request step when sending fails', async () => {
    s = await openScreen(routes, '/forgot-password', ForgotPassword);
    s.auth.fail.set('forgotPassword', 'HTTP 500');
    s.type('#reset-email', 'ada@example.com');
    primary().click();
    await settle();
    expect(heading()).toBe('Forgot password?');
    expect(s.root.querySelector('.error')!.textContent!.trim()).toBe('HTTP 500');
    expect(primary().disabled).toBeFalse();
    expect(s.root.querySelector<HTMLInputElement>('#reset-email')!.value).toBe('ada@example.com');
  });

  it('resets only with eight digits and a password that meets every rule', async () => {
    await toResetStep();
    expect(s.text()).toContain(
      'If ada@example.com matches an account, we sent it an 8-digit code. Enter it below with a new password.',
    );
    expect(s.text()).toContain('Resend available in 60s');
    const password = s.root.querySelector<HTMLInputElement>('#reset-password')!;
    expect(password.placeholder).toBe('Choose a new password');
    expect(s.root.querySelector('label[for="reset-password"]')!.textContent!.replace(/\s+/g, ' ').trim()).toBe(
      'New password *',
    );
    expect(primary().textContent!.trim()).toBe('Reset password');

    const cases: [string, string, boolean][] = [
      ['1234567', 'Abcdefg1!', false],
      ['12345678', 'abcdefg1!', false],
      ['12345678', '', false],
      ['1234-5678', 'Abcdefg1!', true],
    ];
    for (const [code, newPassword, enabled] of cases) {
      s.type('#reset-code', code);
      s.type('#reset-password', newPassword);
      expect(primary().disabled).withContext(`${code}/${newPassword}`).toBe(!enabled);
    }
    expect(s.root.querySelectorAll('app-password-checklist li.met').length).toBe(5);

    s.auth.error.set('old');
    s.type('#reset-password', 'Abcdefg1!');
    expect(s.auth.error()).toBe('');
    s.press('#reset-password', 'Enter');
    expect(s.auth.callsOf('resetPassword')).toEqual([['ada@example.com', '12345678', 'Abcdefg1!']]);
    expect(primary().textContent!.trim()).toBe('Resetting...');
    await settle();

    expect(heading()).toBe('Password reset');
    expect(s.text()).toContain('Your password has been updated. Sign in with your new password to continue.');
    s.auth.error.set('old');
    s.button('Back to sign in')!.click();
    await settle();
    expect(s.auth.error()).toBe('');
    expect(TestBed.inject(Router).url).toBe('/login');
  });

  it('stays on the reset step with the fields when the reset fails', async () => {
    await toResetStep();
    s.auth.fail.set('resetPassword', 'The code is not valid. Ask for a new code.');
    s.type('#reset-code', '12345678');
    s.type('#reset-password', 'Abcdefg1!');
    primary().click();
    await settle();
    expect(heading()).toBe('Check your email');
    expect(s.root.querySelector('.error')!.textContent!.trim()).toBe('The code is not valid. Ask for a new code.');
    expect(s.root.querySelector<HTMLInputElement>('#reset-code')!.value).toBe('12345678');
    expect(primary().disabled).toBeFalse();
  });

  it('"Use a different one" goes back to the request with the e-mail kept', async () => {
    await toResetStep();
    s.type('#reset-code', '12345678');
    s.type('#reset-password', 'Abcdefg1!');
    s.auth.error.set('old');
    s.refresh();
    s.button('Use a different one')!.click();
    s.refresh();
    expect(heading()).toBe('Forgot password?');
    expect(s.root.querySelector<HTMLInputElement>('#reset-email')!.value).toBe('ada@example.com');
    expect(s.auth.error()).toBe('');
    expect(primary().textContent!.trim()).toBe('Send reset code');

    primary().click();
    await settle();
    expect(s.root.querySelector<HTMLInputElement>('#reset-code')!.value).withContext('code emptied').toBe('');
    expect(s.root.querySelector<HTMLInputElement>('#reset-password')!.value).withContext('password emptied').toBe('');
  });

  it('resends a reset code with its purpose after the countdown', fakeAsync(() => {
    void toResetStep();
    flush();
    tick(60_000);
    s.refresh();
    s.button('Resend code')!.click();
    tick();
    s.refresh();
    expect(s.auth.callsOf('resendCode')).toEqual([['ada@example.com', 'password_reset']]);
    expect(s.text()).toContain('A new code is on its way.');
    tick(2_500);
    s.refresh();
    expect(s.text()).not.toContain('A new code is on its way.');
    s.harness.fixture.destroy();
  }));
});
