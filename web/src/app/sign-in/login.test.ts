import { Component } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { Router } from '@angular/router';

import { Login } from './login';
import { ScreenUnderTest, openScreen } from './testing/screen-harness';

@Component({ template: '' })
class Elsewhere {}

const routes = [
  { path: 'login', component: Login },
  { path: 'forgot-password', component: Elsewhere },
];

describe('app-wexo-login', () => {
  let s: ScreenUnderTest;

  async function open(url = '/login'): Promise<void> {
    s = await openScreen(routes, url, Login);
  }

  function clickButton(label: string): void {
    const button = s.button(label);
    if (!button) throw new Error(`no button ${label}`);
    button.click();
    s.refresh();
  }

  const errorText = () => s.root.querySelector('.error')?.textContent?.trim();

  it('starts in the sign-in mode with the providers, the form and the legal line', async () => {
    await open();
    expect(s.root.querySelector('h1')!.textContent!.trim()).toBe('Sign In');
    expect(s.text()).toContain('Enter your email and password to sign in!');
    expect(s.button('Sign in with Google')).toBeDefined();
    expect(s.button('Sign in with Apple')).toBeDefined();
    expect(s.root.querySelector('.divider')!.textContent!.trim()).toBe('Or');
    expect(s.root.querySelector('label[for="login-email"]')!.textContent!.replace(/\s+/g, ' ').trim()).toBe('Email *');
    expect(s.root.querySelector('label[for="login-password"]')!.textContent!.replace(/\s+/g, ' ').trim()).toBe(
      'Password *',
    );
    const password = s.root.querySelector<HTMLInputElement>('#login-password')!;
    expect(password.placeholder).toBe('Enter your password');
    expect(password.type).toBe('password');
    expect(s.root.querySelector('#login-email')!.getAttribute('placeholder')).toContain('@');
    expect(s.root.querySelector('a.forgot')!.getAttribute('href')).toBe('/forgot-password');
    expect(s.text()).toContain("Don't have an account? Sign Up");
    expect(s.text()).toContain("By signing in, you agree to Wexo's Terms of Service and Privacy Policy.");
    const links = [...s.root.querySelectorAll<HTMLAnchorElement>('.legal a')];
    expect(links.map((a) => [a.textContent!.trim(), a.href, a.target])).toEqual([
      ['Terms of Service', 'https://wexo.app/terms', '_blank'],
      ['Privacy Policy', 'https://wexo.app/privacy', '_blank'],
    ]);
  });

  it('shows and hides the password with the eye button', async () => {
    await open();
    s.click('#login-password + .eye');
    expect(s.root.querySelector<HTMLInputElement>('#login-password')!.type).toBe('text');
    s.click('#login-password + .eye');
    expect(s.root.querySelector<HTMLInputElement>('#login-password')!.type).toBe('password');
  });

  it('checks the sign-in fields in order before it calls the service', async () => {
    const cases: [string, string, string][] = [
      ['', '', 'Email and password are required.'],
      ['ada@example.com', '', 'Email and password are required.'],
      ['ada@example', 'secret', 'Please enter a valid email address.'],
    ];
    await open();
    for (const [email, password, message] of cases) {
      s.type('#login-email', email);
      s.type('#login-password', password);
      clickButton('Sign In');
      expect(errorText()).withContext(`${email}/${password}`).toBe(message);
    }
    expect(s.auth.callsOf('login')).toEqual([]);

    s.type('#login-email', '  ada@example.com ');
    s.type('#login-password', ' pass word ');
    s.press('#login-password', 'Enter');
    expect(s.auth.callsOf('login')).toEqual([['ada@example.com', ' pass word ']]);
    s.press('#login-email', 'Enter');
    expect(s.auth.callsOf('login').length).toBe(2);
  });

  it('shows the service error and the loading label', async () => {
    await open();
    s.auth.error.set('The e-mail address or password is incorrect.');
    s.auth.loading.set(true);
    s.refresh();
    expect(errorText()).toBe('The e-mail address or password is incorrect.');
    const busy = s.button('Signing in...')!;
    expect(busy.disabled).toBeTrue();
    expect(s.button('Sign in with Google')!.disabled).toBeTrue();
    expect(s.button('Sign in with Apple')!.disabled).toBeTrue();
  });

  it('checks a registration in order and sends the trimmed name and e-mail', async () => {
    await open();
    s.type('#login-email', 'kept@example.com');
    s.auth.error.set('old');
    clickButton('Sign Up');
    expect(errorText()).toBeUndefined();
    expect(s.root.querySelector('h1')!.textContent!.trim()).toBe('Create Account');
    expect(s.text()).toContain('Create your free Wexo account.');
    expect(s.button('Sign in with Google')).toBeUndefined();
    expect(s.root.querySelector<HTMLInputElement>('#register-name')!.placeholder).toBe('Your name');
    expect(s.root.querySelector<HTMLInputElement>('#register-password')!.placeholder).toBe('Choose a password');

    const cases: [string, string, string, string][] = [
      [' ', 'ada@example.com', 'Abcdefg1!', 'Name is required.'],
      ['Ada', '', 'Abcdefg1!', 'Email and password are required.'],
      ['Ada', 'ada@', 'Abcdefg1!', 'Please enter a valid email address.'],
      ['Ada', 'ada@example.com', 'abcdefgh', 'Password must include an uppercase letter.'],
      ['Ada', 'ada@example.com', 'Abcdefgh', 'Password must include a digit.'],
    ];
    for (const [name, email, password, message] of cases) {
      s.type('#register-name', name);
      s.type('#register-email', email);
      s.type('#register-password', password);
      clickButton('Create Account');
      expect(errorText()).withContext(`${name}/${email}/${password}`).toBe(message);
    }
    expect(s.auth.callsOf('register')).toEqual([]);

    s.type('#register-name', '  Ada  ');
    s.type('#register-email', ' ada@example.com ');
    s.type('#register-password', 'Abcdefg1!');
    s.press('#register-email', 'Enter');
    expect(s.auth.callsOf('register')).withContext('Enter in the e-mail field does not submit').toEqual([]);
    s.press('#register-password', 'Enter');
    expect(s.auth.callsOf('register')).toEqual([['ada@example.com', 'Abcdefg1!', 'Ada']]);

    s.auth.loading.set(true);
    s.refresh();
    expect(s.button('Creating account...')!.disabled).toBeTrue();
    s.auth.loading.set(false);
    s.refresh();

    clickButton('Sign In');
    expect(s.root.querySelector('h1')!.textContent!.trim()).toBe('Sign In');
    expect(s.root.querySelector<HTMLInputElement>('#login-email')!.value).toBe('kept@example.com');
  });

  it('marks an invalid registration e-mail and ticks the password checklist', async () => {
    await open();
    clickButton('Sign Up');
    expect(s.root.querySelector('app-password-checklist')).toBeNull();
    s.type('#register-email', 'ada@example');
    expect(s.root.querySelector('#register-email')!.classList).toContain('invalid');
    expect(s.root.querySelector('.field-error')!.textContent!.trim()).toBe('Please enter a valid email address.');
    s.type('#register-email', '');
    expect(s.root.querySelector('.field-error')).toBeNull();

    s.type('#register-password', 'abc1');
    const lines = [...s.root.querySelectorAll('app-password-checklist li')].map((li) => [
      li.textContent!.replace(/\s+/g, ' ').trim(),
      li.classList.contains('met'),
    ]);
    expect(lines).toEqual([
      ['\u25CB At least 8 characters', false],
      ['\u25CB An uppercase letter', false],
      ['\u2713 A lowercase letter', true],
      ['\u2713 A digit', true],
      ['\u25CB A special character', false],
    ]);
  });

  it('shows the browser sign-in states in place of the providers', async () => {
    await open();
    clickButton('Sign in with Google');
    clickButton('Sign in with Apple');
    expect(s.auth.calls.map((c) => c.op)).toEqual(['loginWithGoogle', 'loginWithApple']);

    s.auth.oauthPending.set(true);
    s.refresh();
    expect(s.text()).toContain('Waiting for authentication in your browser...');
    expect(s.root.querySelector('.note.waiting .spinner')).not.toBeNull();
    expect(s.button('Sign in with Google')).toBeUndefined();

    s.auth.oauthSuccess.set(true);
    s.refresh();
    expect(s.text()).toContain('Signed in successfully!');
    expect(s.text()).not.toContain('Waiting for authentication');
  });

  it('hands a browser sign-in return to the service and takes its tokens out of the address', async () => {
    await open('/login?oauth_callback=1&access_token=tok&state=st8');
    expect(s.auth.callsOf('handleBrowserOAuthCallback')).toEqual([['tok', 'st8']]);
    expect(s.location.path()).toBe('/login');
  });

  it('clears the kept browser sign-in state when the return carries no token', async () => {
    await open('/login?oauth_callback=1&error=access_denied');
    expect(s.auth.callsOf('handleBrowserOAuthCallback')).toEqual([]);
    expect(s.auth.callsOf('clearBrowserOAuthState')).toEqual([[]]);
    expect(s.location.path()).toBe('/login');
  });

  it('leaves an address without the return alone', async () => {
    await open('/login?next=x');
    expect(s.auth.calls).toEqual([]);
    expect(TestBed.inject(Router).url).toBe('/login?next=x');
  });
});
