import { ChangeDetectionStrategy, Component, input } from '@angular/core';

/** The title block at the top of a screen: the screen's name as a large heading. */
@Component({
  selector: 'app-page-breadcrumb',
  template: `<h1 class="page-title">{{ pageTitle() }}</h1>`,
  styles: `
    :host {
      display: block;
      margin-bottom: var(--wx-space-6);
    }

    .page-title {
      margin: 0;
      color: var(--wx-text);
      font-size: var(--wx-text-2xl);
      font-weight: var(--wx-weight-semibold);
      line-height: 1.25;
      overflow-wrap: anywhere;
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class PageBreadcrumb {
  readonly pageTitle = input('');
}
