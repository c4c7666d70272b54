import { afterFrameDrawn, afterNextFrame, mapInSlices } from './slices';

/** Busy for `ms` milliseconds. */
function spin(ms: number): void {
  const end = performance.now() + ms;
  while (performance.now() < end) {
    // waiting on purpose
  }
}

describe('afterNextFrame', () => {
  it('resolves once a frame has been drawn since', async () => {
    let frames = 0;
    requestAnimationFrame(() => frames++);
    await afterNextFrame();
    expect(frames).toBe(1);
  });
});

describe('afterFrameDrawn', () => {
  it('resolves once a frame has been drawn since, however long the page was busy before it', async () => {
    let frames = 0;
    requestAnimationFrame(() => frames++);
    const drawn = afterFrameDrawn();
    spin(80);
    await drawn;
    expect(frames).toBe(1);
  });
});

describe('mapInSlices', () => {
  it('makes every item in order, leaving out what make answers undefined for', async () => {
    const items = Array.from({ length: 1000 }, (_, i) => i);
    const made = await mapInSlices(items, (n, index) => (n % 3 === 0 ? undefined : `${n}@${index}`), 1);
    expect(made).toEqual(items.filter((n) => n % 3 !== 0).map((n) => `${n}@${n}`));
  });

  it('gives the page time between slices', async () => {
    let ticks = 0;
    const timer = setInterval(() => ticks++, 0);
    // Each item answers how often the timer had run by then: one task for all would see one number.
    const made = await mapInSlices(
      Array.from({ length: 2000 }),
      () => {
        spin(0.02);
        return ticks;
      },
      5,
    );
    clearInterval(timer);
    expect(made?.length).toBe(2000);
    expect(new Set(made).size).toBeGreaterThan(1);
  });

  it('stops with null once a newer list makes this one stale', async () => {
    let stale = false;
    let madeCount = 0;
    const made = mapInSlices(
      Array.from({ length: 5000 }),
      () => {
        madeCount++;
        spin(0.01);
      },
      1,
      () => stale,
    );
    stale = true;
    expect(await made).toBeNull();
    expect(madeCount).toBeLessThan(5000);
  });

  it('answers an empty list for no items', async () => {
    expect(await mapInSlices([], () => 1, 5)).toEqual([]);
  });
});
