import { TestBed } from '@angular/core/testing';
import { provideRouter } from '@angular/router';

import { NotFound } from './not-found';

describe('app-not-found', () => {
  beforeEach(() => TestBed.configureTestingModule({ providers: [provideRouter([])] }));

  afterEach(() => document.documentElement.classList.remove('dark'));

  function render(): HTMLElement {
    const fixture = TestBed.createComponent(NotFound);
    fixture.detectChanges();
    document.body.appendChild(fixture.nativeElement);
    return fixture.nativeElement as HTMLElement;
  }

  const visibleImage = (root: HTMLElement) =>
    [...root.querySelectorAll<HTMLImageElement>('main img')].filter((img) => getComputedStyle(img).display !== 'none');

  it('shows the heading, the message, the link home and the year', () => {
    const root = render();
    expect(root.querySelector('h1')!.textContent!.trim()).toBe('ERROR');
    expect(root.textContent).toContain('We can\u2019t seem to find the page you are looking for!');
    const link = root.querySelector('a')!;
    expect(link.textContent!.trim()).toBe('Back to Home Page');
    expect(link.getAttribute('href')).toBe('/');
    expect(root.querySelector('.footer')!.textContent).toContain(`\u00a9 ${new Date().getFullYear()}`);
    expect(root.querySelectorAll('app-grid-shape img[src="images/shape/grid-01.svg"][alt="grid"]').length).toBe(2);
    root.remove();
  });

  it('shows the light picture in the light theme and the dark one in the dark theme', () => {
    const root = render();
    expect(visibleImage(root).map((img) => img.getAttribute('src'))).toEqual(['images/error/404.svg']);
    document.documentElement.classList.add('dark');
    expect(visibleImage(root).map((img) => img.getAttribute('src'))).toEqual(['images/error/404-dark.svg']);
    root.remove();
  });
});
