import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { ListWindow, flattenSections, lineCount, lineTop, placesBetween, visibleRange } from './list-window';

interface Section {
  id: string;
  items: number;
}

const HEIGHTS = { head: 40, item: 10 };
const flat = (items: number[]) =>
  flattenSections(
    items.map((n, i) => ({ id: `s${i}`, items: n })),
    (s: Section) => s.items,
    HEIGHTS,
  );

describe('list window', () => {
  it('places sections with and without items at their offsets', () => {
    const list = flat([0, 2, 0, 1]);
    expect(lineCount(list)).toBe(7);
    expect(list.totalHeight).toBe(4 * 40 + 3 * 10);
    const cases = [
      { line: 0, top: 0, place: 's0:0' },
      { line: 1, top: 40, place: 's1:0' },
      { line: 2, top: 80, place: 's1:1' },
      { line: 3, top: 90, place: 's1:2' },
      { line: 4, top: 100, place: 's2:0' },
      { line: 5, top: 140, place: 's3:0' },
      { line: 6, top: 180, place: 's3:1' },
    ];
    const places = placesBetween(list, 0, 7).map((p) => `${p.section.id}:${p.index}`);
    for (const c of cases) {
      expect(lineTop(list, c.line)).withContext(`line ${c.line}`).toBe(c.top);
      expect(places[c.line]).withContext(`line ${c.line}`).toBe(c.place);
    }
  });

  it('finds the lines under a scroll position, item-less sections included', () => {
    const list = flat(Array.from({ length: 10_000 }, (_, i) => (i % 3 === 0 ? 1 : 0)));
    const middle = lineCount(list) >> 1;
    const range = visibleRange(list, lineTop(list, middle) + 1, 200);
    expect(range.start).toBe(middle - 8);
    expect(range.end - range.start).toBeLessThan(30);
    expect(visibleRange(list, list.totalHeight - 200, 200).end).toBe(lineCount(list));
    expect(visibleRange(flat([]), 0, 200)).toEqual({ start: 0, end: 0 });
  });

  it('follows its viewport, leaving out what shows above the list', () => {
    const sections = signal(flat(Array.from({ length: 1000 }, () => 0)));
    const lw = TestBed.runInInjectionContext(() => new ListWindow(sections, { above: 40, defaultHeight: 400 }));
    // Under the 40 px head the 400 px viewport shows lines 0 to 8, and eight more are drawn below them.
    expect(lw.places().length).toBe(9 + 8);
    expect(lw.offsetTop()).toBe(0);
    expect(lw.offsetBottom()).toBe(lw.totalHeight() - lw.places().length * 40);

    lw.onScroll({ scrollTop: 40 + 500 * 40, clientHeight: 400 } as HTMLElement);
    expect(lw.places()[0].section.id).toBe('s492');
    expect(lw.offsetTop()).toBe(492 * 40);
    expect(lw.offsetTop() + lw.places().length * 40 + lw.offsetBottom()).toBe(lw.totalHeight());

    sections.set(flat([0, 0]));
    expect(lw.places().map((p) => p.section.id)).toEqual(['s0', 's1']);
    expect(lw.offsetBottom()).toBe(0);
  });
});
