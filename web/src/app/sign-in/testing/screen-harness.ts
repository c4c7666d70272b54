import { Location } from '@angular/common';
import { provideLocationMocks } from '@angular/common/testing';
import { Type } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { Routes, provideRouter } from '@angular/router';
import { RouterTestingHarness } from '@angular/router/testing';

import { FakeAuth, provideFakeAuth } from './fake-auth';

/** One sign-in screen under test at an address, with a FakeAuth behind it. */
export interface ScreenUnderTest {
  auth: FakeAuth;
  harness: RouterTestingHarness;
  root: HTMLElement;
  location: Location;
  /** Types into the field (replacing its text) and lets the view catch up. */
  type(selector: string, text: string): void;
  press(selector: string, key: string): void;
  click(selector: string): void;
  /** The button whose text is `label` (trimmed), or undefined. */
  button(label: string): HTMLButtonElement | undefined;
  text(): string;
  refresh(): void;
}

export async function openScreen(routes: Routes, url: string, screen: Type<unknown>): Promise<ScreenUnderTest> {
  const auth = new FakeAuth();
  TestBed.configureTestingModule({ providers: [provideRouter(routes), provideLocationMocks(), provideFakeAuth(auth)] });
  const harness = await RouterTestingHarness.create();
  await harness.navigateByUrl(url, screen);
  const root = harness.routeNativeElement as HTMLElement;
  const refresh = () => harness.detectChanges();
  const field = (selector: string) => {
    const found = harness.routeNativeElement!.querySelector<HTMLInputElement>(selector);
    if (!found) throw new Error(`no ${selector}`);
    return found;
  };
  return {
    auth,
    harness,
    root,
    location: TestBed.inject(Location),
    refresh,
    type(selector, text) {
      const input = field(selector);
      input.value = text;
      input.dispatchEvent(new Event('input'));
      refresh();
    },
    press(selector, key) {
      field(selector).dispatchEvent(new KeyboardEvent('keydown', { key }));
      refresh();
    },
    click(selector) {
      field(selector).click();
      refresh();
    },
    button(label) {
      return [...harness.routeNativeElement!.querySelectorAll('button')].find((b) => b.textContent!.trim() === label);
    },
    text: () => harness.routeNativeElement!.textContent!.replace(/\s+/g, ' ').trim(),
  };
}
