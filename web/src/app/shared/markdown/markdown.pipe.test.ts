import { Component, signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import DOMPurify from 'dompurify';

import { MarkdownPipe } from './markdown.pipe';
import { renderMarkdown } from './render-markdown';

/** The rendered HTML as a detached element, to query. */
function rendered(text: string): HTMLElement {
  const holder = document.createElement('div');
  holder.innerHTML = renderMarkdown(text);
  return holder;
}

describe('renderMarkdown', () => {
  it('renders a table inside the two scroll blocks', () => {
    const html = rendered('| Month | Total |\n|---|---|\n| Jan | $10 |');
    const table = html.querySelector('div.wexo-table-wrap > div.wexo-table-inner > table');
    expect(table).not.toBeNull();
    expect([...table!.querySelectorAll('th')].map((cell) => cell.textContent)).toEqual(['Month', 'Total']);
    expect([...table!.querySelectorAll('td')].map((cell) => cell.textContent)).toEqual(['Jan', '$10']);
    expect(html.querySelectorAll('.wexo-table-wrap').length).toBe(1);
  });

  it('wraps every table of the text', () => {
    const html = rendered('| a |\n|---|\n| 1 |\n\nBetween\n\n| b |\n|---|\n| 2 |');
    expect(html.querySelectorAll('.wexo-table-wrap > .wexo-table-inner > table').length).toBe(2);
    expect(html.querySelector('p')!.textContent).toBe('Between');
  });

  it('renders a table whose header, separator and rows were glued on one line', () => {
    const html = rendered('Spending: | Month | Total ||---|---|| Jan | $10 || Feb | $20 |');
    expect(html.querySelector('p')!.textContent).toBe('Spending:');
    const rows = [...html.querySelectorAll('.wexo-table-inner table tbody tr')];
    expect(rows.map((row) => row.textContent!.replace(/\s+/g, ' ').trim())).toEqual(['Jan $10', 'Feb $20']);
  });

  it('keeps a table whole across a blank line between its rows', () => {
    const html = rendered('| a | b |\n|---|---|\n| 1 | 2 |\n\n| 3 | 4 |');
    expect(html.querySelectorAll('table').length).toBe(1);
    expect(html.querySelectorAll('tbody tr').length).toBe(2);
  });

  it('opens links outside the page with noopener noreferrer', () => {
    const html = rendered('See [the bank](https://bank.example/help) and <a href="https://x.example" target="_self" rel="opener">x</a>');
    const links = [...html.querySelectorAll('a')];
    expect(links.length).toBe(2);
    for (const link of links) {
      expect(link.getAttribute('target')).toBe('_blank');
      expect(link.getAttribute('rel')).toBe('noopener noreferrer');
    }
    expect(links[0].getAttribute('href')).toBe('https://bank.example/help');
  });

  it('keeps mailto and relative links and drops script addresses', () => {
    const html = rendered(
      '[mail](mailto:help@bank.example) [page](/wexo-dashboard) [bad](javascript:alert(1)) <a href="data:text/html,x">data</a>',
    );
    const hrefs = [...html.querySelectorAll('a')].map((link) => link.getAttribute('href'));
    expect(hrefs).toEqual(['mailto:help@bank.example', '/wexo-dashboard', null, null]);
  });

  const removed: { name: string; input: string; absent: string }[] = [
    { name: 'script elements', input: 'Hi <script>window.hacked = 1</script>', absent: 'script' },
    { name: 'event-handler attributes', input: '<span onclick="window.hacked = 1">Hi</span>', absent: '[onclick]' },
    { name: 'event handlers on links', input: '<a href="https://x.example" onmouseover="x()">x</a>', absent: '[onmouseover]' },
    { name: 'data attributes', input: '<span data-amount="12">Hi</span>', absent: '[data-amount]' },
    { name: 'Markdown images', input: '![logo](https://tracker.example/pixel.png)', absent: 'img' },
    { name: 'HTML images', input: '<img src="https://tracker.example/p.png" alt="p">', absent: 'img' },
    { name: 'style attributes', input: '<span style="background:url(https://tracker.example/p.png)">Hi</span>', absent: '[style]' },
    { name: 'src attributes', input: '<span src="https://tracker.example/p.png">Hi</span>', absent: '[src]' },
    { name: 'iframes', input: '<iframe src="https://x.example"></iframe>', absent: 'iframe' },
    { name: 'forms and inputs', input: '<form><input name="a"></form>', absent: 'form, input' },
  ];
  for (const c of removed) {
    it(`removes ${c.name}`, () => {
      const html = rendered(c.input);
      expect(html.querySelector(c.absent)).withContext(html.innerHTML).toBeNull();
      expect(html.innerHTML).not.toContain('hacked');
    });
  }

  it('keeps the allowed formatting', () => {
    const html = rendered(
      '# Head\n\n**bold** *it* ~~gone~~ `code`\n\n> quote\n\n1. one\n2. two\n\n```\nblock\n```\n\n---\n\n<u class="note" title="t">u</u>',
    );
    for (const selector of ['h1', 'strong', 'em', 'del', 'code', 'blockquote', 'ol > li', 'pre > code', 'hr', 'u.note[title="t"]']) {
      expect(html.querySelector(selector)).withContext(selector).not.toBeNull();
    }
  });

  it('keeps a single line break inside one paragraph', () => {
    const html = rendered('first line\nsecond line');
    expect(html.querySelectorAll('p').length).toBe(1);
    expect(html.querySelector('br')).toBeNull();
    expect(html.querySelector('p')!.textContent).toBe('first line\nsecond line');
  });

  for (const empty of ['', null, undefined]) {
    it(`gives "" for ${JSON.stringify(empty) ?? 'undefined'}`, () => {
      expect(renderMarkdown(empty)).toBe('');
    });
  }

  it('leaves the shared DOMPurify instance without the link hook', () => {
    renderMarkdown('[x](https://x.example)');
    const holder = document.createElement('div');
    holder.innerHTML = DOMPurify.sanitize('<a href="https://x.example">x</a>');
    expect(holder.querySelector('a')!.hasAttribute('target')).toBeFalse();
  });
});

@Component({
  imports: [MarkdownPipe],
  template: `<div class="wexo-markdown" [innerHTML]="text() | markdown"></div>`,
})
class Host {
  readonly text = signal<string | null>(null);
}

describe('markdown pipe', () => {
  function show(text: string | null): HTMLElement {
    const fixture = TestBed.createComponent(Host);
    fixture.componentInstance.text.set(text);
    fixture.detectChanges();
    return fixture.nativeElement.querySelector('.wexo-markdown') as HTMLElement;
  }

  it('binds the rendered HTML, with the link attributes that Angular would otherwise strip', () => {
    const element = show('Go to [help](https://bank.example)\n\n| a |\n|---|\n| 1 |');
    const link = element.querySelector('a')!;
    expect(link.getAttribute('target')).toBe('_blank');
    expect(link.getAttribute('rel')).toBe('noopener noreferrer');
    expect(element.querySelector('.wexo-table-wrap .wexo-table-inner table')).not.toBeNull();
  });

  it('binds nothing for missing text', () => {
    expect(show(null).innerHTML).toBe('');
    expect(TestBed.runInInjectionContext(() => new MarkdownPipe()).transform('')).toBe('');
  });
});
