import { afterNextFrame, mapInSlices } from './slices';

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

describe('mapInSlices', () => {
  it('makes every item in order, leaving out what make answers undefined for', async () => {
    const items = Array.from({ length: 1000 }, (_, i) => i);
    const made = await mapInSlices(items, (n, index) => (n % 3 === 0 ? undefined : `${n}@${index}`), 1);
    expect(made).toEqual(items.filter((n) => n % 3 !== 0).map((n) => `${n}@${n}`));
  });

  it('gives the page time between slices', async () => {
    let otherTasks = 0;
    const timer = setInterval(() => otherTasks++, 0);
    const made = await mapInSlices(Array.from({ length: 600 }), () => {
      spin(0.1);
      return 1;
    }, 5);
    clearInterval(timer);
    expect(made?.length).toBe(600);
    // 600 × 0.1 ms over slices of 5 ms: about a dozen slices, with the timer's tasks between them.
    expect(otherTasks).toBeGreaterThan(5);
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
