import { TestBed } from '@angular/core/testing';

import { PageBreadcrumb } from './page-breadcrumb';

describe('app-page-breadcrumb', () => {
  it('shows the page title as the heading and follows its changes', () => {
    const fixture = TestBed.createComponent(PageBreadcrumb);
    fixture.componentRef.setInput('pageTitle', 'Webhooks');
    fixture.detectChanges();
    const heading = () => (fixture.nativeElement as HTMLElement).querySelector('h1')!;
    expect(heading().textContent).toBe('Webhooks');
    fixture.componentRef.setInput('pageTitle', 'Workflows');
    fixture.detectChanges();
    expect(heading().textContent).toBe('Workflows');
    document.body.appendChild(fixture.nativeElement);
    expect(parseFloat(getComputedStyle(heading()).fontSize)).toBeGreaterThanOrEqual(24);
    (fixture.nativeElement as HTMLElement).remove();
  });
});
