/**
 * Regular-expression source that matches any one of the given phrases, as
 * written, except that each blank inside a phrase matches one or more white
 * space characters. Earlier phrases are tried first, so list a phrase before
 * any phrase that is its prefix ("fires" before "fire").
 */
export function anyOf(phrases: readonly string[]): string {
  const escaped = phrases.map((phrase) =>
    phrase
      .split(' ')
      .map((word) => word.replace(/[.*+?^${}()|[\]\\/-]/g, '\\$&'))
      .join('\\s+'),
  );
  return `(?:${escaped.join('|')})`;
}
