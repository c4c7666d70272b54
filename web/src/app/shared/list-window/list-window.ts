import { Signal, WritableSignal, computed, signal } from '@angular/core';

/** Heights in pixels of a section's head line and of each of its item lines. */
export interface LineHeights {
  head: number;
  item: number;
}

/** Lines drawn above and below the visible part, so that a fast scroll shows no gap. */
const OVERSCAN = 8;

/**
 * Sections as one list of fixed-height lines: each section's head line, then
 * its item lines. Only the sections' first line numbers are kept, so that a
 * long list costs one number per section rather than one object per line.
 */
export interface FlatList<S> {
  sections: readonly S[];
  /** `firstLine[s]` is the line number of section s's head; the last entry is the number of lines. */
  firstLine: number[];
  heights: LineHeights;
  totalHeight: number;
}

/** One line to draw: its section, and 0 for the head or k for the section's k-th item. */
export interface LinePlace<S> {
  section: S;
  index: number;
}

/** `itemCount` tells how many item lines follow a section's head. */
export function flattenSections<S>(
  sections: readonly S[],
  itemCount: (section: S) => number,
  heights: LineHeights,
): FlatList<S> {
  const firstLine = new Array<number>(sections.length + 1);
  firstLine[0] = 0;
  for (let s = 0; s < sections.length; s++) firstLine[s + 1] = firstLine[s] + 1 + itemCount(sections[s]);
  const lines = firstLine[sections.length];
  const items = lines - sections.length;
  return { sections, firstLine, heights, totalHeight: sections.length * heights.head + items * heights.item };
}

/** The number of lines of the list. */
export function lineCount(list: FlatList<unknown>): number {
  return list.firstLine[list.firstLine.length - 1];
}

/** The offset of section s's head from the top of the list. */
function headTop(list: FlatList<unknown>, s: number): number {
  return s * list.heights.head + (list.firstLine[s] - s) * list.heights.item;
}

/** The offset of line `line` from the top of the list. */
export function lineTop(list: FlatList<unknown>, line: number): number {
  const s = sectionOf(list, line);
  const top = headTop(list, s);
  const k = line - list.firstLine[s];
  return k === 0 ? top : top + list.heights.head + (k - 1) * list.heights.item;
}

/** The section holding line `line`: the last whose head is at or before it. */
function sectionOf(list: FlatList<unknown>, line: number): number {
  let low = 0;
  let high = list.sections.length - 1;
  while (low < high) {
    const mid = (low + high + 1) >> 1;
    if (list.firstLine[mid] <= line) low = mid;
    else high = mid - 1;
  }
  return low;
}

/** The line at offset `y`: found by its section's head offset, then counted in items. */
function lineAt(list: FlatList<unknown>, y: number): number {
  let low = 0;
  let high = list.sections.length - 1;
  while (low < high) {
    const mid = (low + high + 1) >> 1;
    if (headTop(list, mid) <= y) low = mid;
    else high = mid - 1;
  }
  const below = y - headTop(list, low) - list.heights.head;
  if (below < 0) return list.firstLine[low];
  const items = list.firstLine[low + 1] - list.firstLine[low] - 1;
  if (items === 0) return list.firstLine[low];
  return list.firstLine[low] + 1 + Math.min(items - 1, Math.floor(below / list.heights.item));
}

/** The lines to draw for a viewport at `scrollTop` of `height` pixels: [start, end) with overscan. */
export function visibleRange(list: FlatList<unknown>, scrollTop: number, height: number): { start: number; end: number } {
  const count = lineCount(list);
  if (count === 0) return { start: 0, end: 0 };
  const first = lineAt(list, Math.max(0, scrollTop));
  const last = lineAt(list, Math.max(0, scrollTop + height));
  return { start: Math.max(0, first - OVERSCAN), end: Math.min(count, last + 1 + OVERSCAN) };
}

/** Lines [start, end) as their sections and places. */
export function placesBetween<S>(list: FlatList<S>, start: number, end: number): LinePlace<S>[] {
  const places: LinePlace<S>[] = [];
  if (start >= end) return places;
  let s = sectionOf(list, start);
  for (let line = start; line < end; line++) {
    while (line >= list.firstLine[s + 1]) s++;
    places.push({ section: list.sections[s], index: line - list.firstLine[s] });
  }
  return places;
}

/**
 * The drawn part of a list that scrolls in its own viewport: follows the
 * viewport's scroll position and height and gives the lines in view, the
 * offset of the first of them and the height of the whole list. `above` is
 * the height of what the viewport shows above the list itself (a sticky table
 * head), which the lines' offsets do not count.
 */
export class ListWindow<S> {
  private readonly above: number;
  private readonly defaultHeight: number;
  private readonly scrollTop = signal(0);
  private readonly viewportHeight: WritableSignal<number>;
  private readonly range = computed(() =>
    visibleRange(this.flat(), this.scrollTop() - this.above, this.viewportHeight() - this.above),
  );

  /** The lines to draw, in order. */
  readonly places = computed(() => {
    const { start, end } = this.range();
    return placesBetween(this.flat(), start, end);
  });
  /** The offset of the first drawn line from the top of the list. */
  readonly offsetTop = computed(() => (this.places().length ? lineTop(this.flat(), this.range().start) : 0));
  /** The height of the lines below the drawn ones. */
  readonly offsetBottom = computed(() => {
    const list = this.flat();
    const end = this.range().end;
    return end < lineCount(list) ? list.totalHeight - lineTop(list, end) : 0;
  });
  readonly totalHeight = computed(() => this.flat().totalHeight);

  /** `defaultHeight` stands for the viewport's height until it has been measured (800 when left out). */
  constructor(
    private readonly flat: Signal<FlatList<S>>,
    options: { above?: number; defaultHeight?: number } = {},
  ) {
    this.above = options.above ?? 0;
    this.defaultHeight = options.defaultHeight ?? 800;
    this.viewportHeight = signal(this.defaultHeight);
  }

  /** Called on the viewport's scroll events. */
  onScroll(viewport: HTMLElement): void {
    this.scrollTop.set(viewport.scrollTop);
    this.viewportHeight.set(viewport.clientHeight || this.defaultHeight);
  }
}
