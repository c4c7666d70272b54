import { TestBed } from '@angular/core/testing';
import { Title } from '@angular/platform-browser';
import { provideRouter } from '@angular/router';
import { RouterTestingHarness } from '@angular/router/testing';

import { routes } from '../../app.routes';
import { NotFound } from '../../not-found/not-found';
import { TITLE_SUFFIX } from './page-title';

describe('route table', () => {
  beforeEach(() => TestBed.configureTestingModule({ providers: [provideRouter(routes)] }));

  it('ends every page title with " | Wexo App"', () => {
    const titles: unknown[] = [];
    const collect = (list: typeof routes) =>
      list.forEach((route) => {
        if (route.title !== undefined) titles.push(route.title);
        if (route.children) collect(route.children);
      });
    collect(routes);
    expect(titles.length).toBeGreaterThan(0);
    for (const title of titles) expect(String(title).endsWith(TITLE_SUFFIX)).withContext(String(title)).toBeTrue();
  });

  for (const address of ['/no-such-page', '/wexo-nothing-here', '/a/b/c']) {
    it(`shows the not-found screen at ${address} with its title`, async () => {
      const harness = await RouterTestingHarness.create();
      await harness.navigateByUrl(address, NotFound);
      expect(TestBed.inject(Title).getTitle()).toBe('Not Found | Wexo App');
    });
  }
});
