import { fakeAsync, tick } from '@angular/core/testing';

import { MinimumShowTime } from './loader-timing';

describe('MinimumShowTime', () => {
  let shown: boolean[];
  let now: number;
  let timing: MinimumShowTime;

  beforeEach(() => {
    shown = [];
    now = 0;
    timing = new MinimumShowTime((value) => shown.push(value), 500, () => now);
  });

  it('hides at once after the minimum time', () => {
    timing.show();
    now = 600;
    timing.hide();
    expect(shown).toEqual([true, false]);
  });

  it('holds an early hide until the minimum time has passed', fakeAsync(() => {
    timing.show();
    now = 100;
    timing.hide();
    timing.hide();
    expect(shown).toEqual([true]);
    tick(399);
    expect(shown).toEqual([true]);
    tick(1);
    expect(shown).toEqual([true, false]);
  }));

  it('cancels a pending hide when shown again', fakeAsync(() => {
    timing.show();
    timing.hide();
    timing.show();
    tick(1000);
    expect(shown).toEqual([true, true]);
  }));
});
