/**
 * The line under a list that the smart analysis cut short. Its answer lists
 * the top findings only and counts the rest, so a screen that shows such a
 * list says how many it leaves out.
 */

/** "And 3 more charges"; empty when nothing was left out. */
export function moreLine(n: number, one: string, many: string): string {
  return n > 0 ? `And ${n} more ${n === 1 ? one : many}` : '';
}
