import createDOMPurify, { Config } from 'dompurify';
import { Marked } from 'marked';

import { repairTables } from './table-repair';

/**
 * What the sanitiser keeps of the converted HTML. No `img` and no `style`: text
 * from a model or a bank must not make the page load outside addresses, and
 * without `img` a `src` has no use. Links keep only the schemes of the
 * sanitiser's default URI rule (http, https, mailto, tel and the like).
 */
export const MARKDOWN_ALLOWED_TAGS: readonly string[] = [
  'p', 'br', 'b', 'strong', 'i', 'em', 's', 'del', 'u', 'code', 'pre', 'blockquote',
  'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'ul', 'ol', 'li',
  'table', 'thead', 'tbody', 'tr', 'th', 'td', 'a', 'hr', 'div', 'span',
];
export const MARKDOWN_ALLOWED_ATTRIBUTES: readonly string[] = ['href', 'alt', 'title', 'class', 'target', 'rel'];

const SANITIZE_CONFIG: Config = {
  ALLOWED_TAGS: [...MARKDOWN_ALLOWED_TAGS],
  ALLOWED_ATTR: [...MARKDOWN_ALLOWED_ATTRIBUTES],
  ALLOW_DATA_ATTR: false,
  FORCE_BODY: false,
};

// Our own converter and sanitiser instances: their options and the link hook
// touch no other user of marked or DOMPurify.
const converter = new Marked({ gfm: true, breaks: false, async: false });

const sanitizer = createDOMPurify(window);
sanitizer.addHook('afterSanitizeAttributes', (node) => {
  if (node.nodeName === 'A') {
    node.setAttribute('target', '_blank');
    node.setAttribute('rel', 'noopener noreferrer');
  }
});

/** Wraps every table in the two blocks that let it scroll sideways. */
function wrapTables(html: string): string {
  return html
    .replace(/<table>/g, '<div class="wexo-table-wrap"><div class="wexo-table-inner"><table>')
    .replace(/<\/table>/g, '</table></div></div>');
}

/**
 * Markdown text (GitHub-flavoured, single line breaks not turned into breaks)
 * as sanitised HTML, safe to bind as inner HTML: tables repaired first and
 * wrapped for horizontal scrolling, links opening outside the page with
 * "noopener noreferrer". Empty or missing text gives "".
 */
export function renderMarkdown(text: string | null | undefined): string {
  if (!text) return '';
  const html = converter.parse(repairTables(text), { async: false });
  return sanitizer.sanitize(wrapTables(html), SANITIZE_CONFIG);
}
