// Markdown for display: the `markdown` pipe, and the pure steps beneath it.
export { MarkdownPipe } from './markdown.pipe';
export { MARKDOWN_ALLOWED_ATTRIBUTES, MARKDOWN_ALLOWED_TAGS, renderMarkdown } from './render-markdown';
export { isTableLine, repairTables } from './table-repair';
