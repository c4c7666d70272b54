/**
 * Repairs the layout of Markdown tables before conversion.
 *
 * Models and bank texts often glue table rows together, put a caption on the
 * same line as a row, or leave blank lines between rows; the Markdown
 * converter then renders loose pipes instead of a table. `repairTables` puts
 * every row on a line of its own, keeps the rows of one table together and
 * separates a table from the text around it by an empty line. Pure: text in,
 * text out, line breaks LF.
 *
 * "Blanks" here are spaces and tabs: every step works inside lines, and a line
 * break is never taken for a blank.
 */

/** A line whose text, after leading blanks, begins with "|". */
export function isTableLine(line: string): boolean {
  return /^[ \t]*\|/.test(line);
}

function isBlankLine(line: string): boolean {
  return line.trim() === '';
}

/**
 * Splits text before and after a row off its line: "Summary: | a | b |" becomes
 * "Summary:" and "| a | b |". Lines with fewer than three "|" stay as they are.
 */
function splitTextAroundRow(line: string): string[] {
  if (line.split('|').length - 1 < 3) return [line];
  const first = line.indexOf('|');
  const last = line.lastIndexOf('|');
  const before = line.slice(0, first).trimEnd();
  const after = line.slice(last + 1).trimStart();
  if (before === '' && after === '') return [line];
  return [before, line.slice(first, last + 1), after].filter((part) => part !== '');
}

// "||" followed by the dashes of a separator row: a header row glued to its separator.
const HEADER_GLUED_TO_SEPARATOR = /\|\|(?=[ \t:]*-{2,})/g;

// A separator row (every cell blanks, colons and at least two dashes) followed on
// the same line by another row.
const SEPARATOR_GLUED_TO_ROW = /(\|(?:[ \t:]*-[ \t:-]*-[ \t:-]*\|)+)(?=[ \t]*\|)/g;

// "|", blanks, "|", blanks and then text: the end of one row glued to the start of
// the next, or an empty cell followed by text.
const ROWS_GLUED = /\|[ \t]*\|[ \t]*(?=[^|\-\s])/g;

/**
 * Keeps the rows of a table together and apart from the text around them:
 * blank lines between two table lines go, and an empty line goes between a
 * table and the text before or after it. "Follows" means the line last kept.
 */
function separateTables(lines: readonly string[]): string[] {
  // nextIsTable[i]: the first non-blank line after line i is a table line.
  const nextIsTable = new Array<boolean>(lines.length).fill(false);
  for (let i = lines.length - 2; i >= 0; i--) {
    const next = lines[i + 1];
    nextIsTable[i] = isBlankLine(next) ? nextIsTable[i + 1] : isTableLine(next);
  }
  const out: string[] = [];
  lines.forEach((line, index) => {
    const previous = out.length > 0 ? out[out.length - 1] : undefined;
    const previousIsTable = previous !== undefined && isTableLine(previous);
    const previousIsText = previous !== undefined && !isBlankLine(previous) && !previousIsTable;
    if (isBlankLine(line)) {
      if (previousIsTable && nextIsTable[index]) return;
    } else if (isTableLine(line)) {
      if (previousIsText) out.push('');
    } else if (previousIsTable) {
      out.push('');
    }
    out.push(line);
  });
  return out;
}

/** The text with its tables laid out one row per line (see the file comment). */
export function repairTables(text: string): string {
  let repaired = text.replace(/\r\n/g, '\n');
  repaired = repaired.split('\n').flatMap(splitTextAroundRow).join('\n');
  repaired = repaired.replace(HEADER_GLUED_TO_SEPARATOR, '|\n|');
  repaired = repaired.replace(SEPARATOR_GLUED_TO_ROW, '$1\n');
  repaired = repaired.replace(ROWS_GLUED, '|\n| ');
  return separateTables(repaired.split('\n')).join('\n');
}
