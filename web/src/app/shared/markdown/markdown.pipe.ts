import { Pipe, PipeTransform, inject } from '@angular/core';
import { DomSanitizer, SafeHtml } from '@angular/platform-browser';

import { renderMarkdown } from './render-markdown';

/**
 * `text | markdown`: Markdown as sanitised HTML, marked trusted for an
 * `[innerHTML]` binding on an element of class "wexo-markdown" (whose styles
 * live in the page's global markdown.css). Empty or missing text gives "".
 */
@Pipe({ name: 'markdown' })
export class MarkdownPipe implements PipeTransform {
  private readonly sanitizer = inject(DomSanitizer);

  transform(text: string | null | undefined): SafeHtml | string {
    const html = renderMarkdown(text);
    // The HTML has been through our own allow-list already; Angular's
    // sanitiser would otherwise strip the link targets we add on purpose.
    return html === '' ? '' : this.sanitizer.bypassSecurityTrustHtml(html);
  }
}
