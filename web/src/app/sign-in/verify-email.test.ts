import { Component } from '@angular/core';
import { TestBed, fakeAsync, flush, tick } from '@angular/core/testing';
import { Router } from '@angular/router';

import { ScreenUnderTest, openScreen } from './testing/screen-harness';
import { VerifyEmail } from './verify-email';

@Component({ selector: 'app-test-login', template: 'login' })
class LoginStandIn {}

const routes = [
  { path: 'verify-email', component: VerifyEmail },
  { path: 'login', component: LoginStandIn },
];

describe('app-wexo-verify-email', () => {
  let s: ScreenUnderTest;

  async function open(url = '/verify-email?email=%20ada%40example.com%20'): Promise<void> {
    s = await openScreen(routes, url, VerifyEmail);
  }

  const verifyButton = () => s.root.querySelector<HTMLButtonElement>('button.primary')!;
  const codeField = () => s.root.querySelector<HTMLInputElement>('#verify-code')!;

  it('shows the address, the code field and the running countdown', async () => {
    await open();
    expect(s.root.querySelector('h1')!.textContent!.trim()).toBe('Check your email');
    expect(s.text()).toContain(
      'We sent an 8-digit verification code to ada@example.com. Enter it below to finish creating your account.',
    );
    expect(s.root.querySelector('strong')!.textContent).toBe('ada@example.com');
    expect(s.root.querySelector('label[for="verify-code"]')!.textContent!.replace(/\s+/g, ' ').trim()).toBe(
      'Verification code *',
    );
    expect(codeField().placeholder).toBe('\u2022 \u2022 \u2022 \u2022 \u2022 \u2022 \u2022 \u2022');
    expect(codeField().inputMode).toBe('numeric');
    expect(codeField().autocomplete).toBe('one-time-code');
    expect(s.text()).toContain("Didn't get a code? Resend available in 60s");
    expect(s.button('Resend code')).toBeUndefined();
    expect(s.text()).toContain('Wrong email? Use a different one');
    expect(s.root.querySelector('a[href="/login"]')!.textContent!.trim()).toBe('Use a different one');
    expect(s.text()).toContain(
      "Codes expire after 1 hour. Check your spam folder if you don't see it within a minute.",
    );
  });

  it('says where the code is when the cloud prints its codes rather than mailing them', async () => {
    await open();
    s.auth.codeDelivery.set('terminal');
    s.refresh();
    expect(s.root.querySelector('h1')!.textContent!.trim()).toBe('Find your code');
    expect(s.text()).toContain(
      'The account server on this computer printed an 8-digit verification code for ada@example.com in the terminal where it runs, as "code for ada@example.com: …".',
    );
    expect(s.text()).toContain('Codes expire after 1 hour. A new code is printed in the same terminal.');
    expect(s.text()).not.toContain('spam folder');
  });

  it('keeps only the digits of the code and enables "Verify email" at eight', async () => {
    await open();
    expect(verifyButton().disabled).toBeTrue();
    s.type('#verify-code', '12-34 5a6b7');
    expect(codeField().value).toBe('1234567');
    expect(verifyButton().disabled).withContext('seven digits').toBeTrue();
    s.press('#verify-code', 'Enter');
    expect(s.auth.callsOf('verifyEmail')).toEqual([]);

    s.type('#verify-code', '1234567-8');
    expect(codeField().value).toBe('12345678');
    expect(verifyButton().disabled).withContext('eight digits').toBeFalse();
    s.type('#verify-code', '123456789');
    expect(codeField().value).toBe('12345678');

    s.auth.error.set('The code is not valid.');
    s.type('#verify-code', '12345678x');
    expect(s.auth.error()).withContext('typing clears the error').toBe('');

    s.press('#verify-code', 'Enter');
    expect(s.auth.callsOf('verifyEmail')).toEqual([['ada@example.com', '12345678']]);

    s.auth.loading.set(true);
    s.refresh();
    expect(verifyButton().textContent!.trim()).toBe('Verifying...');
    expect(verifyButton().disabled).toBeTrue();
    verifyButton().click();
    expect(s.auth.callsOf('verifyEmail').length).toBe(1);
  });

  it('shows the service error under the form', async () => {
    await open();
    s.auth.error.set('The code has expired. Ask for a new code.');
    s.refresh();
    expect(s.root.querySelector('.error')!.textContent!.trim()).toBe('The code has expired. Ask for a new code.');
  });

  it('goes to /login at once without an address', async () => {
    await open('/verify-email?email=%20%20');
    expect(TestBed.inject(Router).url).toBe('/login');
  });

  it('offers a resend after the countdown, then shows the note and counts down again', fakeAsync(() => {
    void open();
    flush();
    tick(60_000);
    s.refresh();
    expect(s.text()).not.toContain('Resend available in');
    s.button('Resend code')!.click();
    tick();
    s.refresh();
    expect(s.auth.callsOf('resendCode')).toEqual([['ada@example.com', 'signup_verify']]);
    expect(s.text()).toContain('A new code is on its way.');
    expect(s.text()).toContain('Resend available in 60s');
    tick(2_500);
    s.refresh();
    expect(s.text()).not.toContain('A new code is on its way.');
    expect(s.text()).toContain('Resend available in 58s');
    s.harness.fixture.destroy();
    // Leaving the screen ends its timers: nothing is left pending.
  }));

  it('after a failed resend keeps the button and shows the failure', fakeAsync(() => {
    void open();
    flush();
    tick(60_000);
    s.refresh();
    s.auth.fail.set('resendCode', 'The purpose must be "verify" or "reset".');
    s.button('Resend code')!.click();
    tick();
    s.refresh();
    expect(s.button('Resend code')).toBeDefined();
    expect(s.text()).not.toContain('A new code is on its way.');
    expect(s.root.querySelector('.error')!.textContent!.trim()).toBe('The purpose must be "verify" or "reset".');
    s.harness.fixture.destroy();
  }));
});
