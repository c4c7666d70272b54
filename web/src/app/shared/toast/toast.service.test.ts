import { ToastService } from './toast.service';

describe('ToastService', () => {
  let toasts: ToastService;

  beforeEach(() => {
    jasmine.clock().install();
    toasts = new ToastService();
  });

  afterEach(() => jasmine.clock().uninstall());

  const messages = () => toasts.toasts().map((t) => t.message);

  const lifetimes: { name: string; show: (s: ToastService) => void; kind: string; duration: number }[] = [
    { name: 'show', show: (s) => s.show('m'), kind: 'info', duration: 4_000 },
    { name: 'show with a kind', show: (s) => s.show('m', 'warning'), kind: 'warning', duration: 4_000 },
    { name: 'show with a duration', show: (s) => s.show('m', 'success', 1_500), kind: 'success', duration: 1_500 },
    { name: 'success', show: (s) => s.success('m'), kind: 'success', duration: 4_000 },
    { name: 'info', show: (s) => s.info('m'), kind: 'info', duration: 4_000 },
    { name: 'warning', show: (s) => s.warning('m'), kind: 'warning', duration: 4_000 },
    { name: 'error', show: (s) => s.error('m'), kind: 'error', duration: 6_000 },
    { name: 'error with a duration', show: (s) => s.error('m', 2_000), kind: 'error', duration: 2_000 },
  ];
  for (const c of lifetimes) {
    it(`${c.name}: a ${c.kind} toast that goes after ${c.duration} ms`, () => {
      c.show(toasts);
      expect(toasts.toasts()).toEqual([{ id: 1, kind: c.kind as never, message: 'm', duration: c.duration }]);
      jasmine.clock().tick(c.duration - 1);
      expect(toasts.toasts().length).toBe(1);
      jasmine.clock().tick(1);
      expect(toasts.toasts()).toEqual([]);
    });
  }

  it('keeps a toast of duration 0 until it is dismissed', () => {
    const id = toasts.show('stays', 'info', 0);
    jasmine.clock().tick(60 * 60 * 1_000);
    expect(messages()).toEqual(['stays']);
    toasts.dismiss(id);
    expect(messages()).toEqual([]);
  });

  it('lists the toasts in the order shown, with growing ids and no limit', () => {
    for (let i = 0; i < 12; i++) toasts.info(`t${i}`);
    expect(toasts.toasts().map((t) => t.id)).toEqual([1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]);
    expect(messages()[0]).toBe('t0');
  });

  it('removes a dismissed toast at once, and its timer later removes nothing else', () => {
    const first = toasts.success('first');
    jasmine.clock().tick(1_000);
    toasts.success('second');
    toasts.dismiss(first);
    expect(messages()).toEqual(['second']);
    jasmine.clock().tick(3_000);
    expect(messages()).toEqual(['second']);
    jasmine.clock().tick(1_000);
    expect(messages()).toEqual([]);
  });

  it('ignores a dismiss of an unknown id', () => {
    toasts.info('one');
    const before = toasts.toasts();
    toasts.dismiss(99);
    expect(toasts.toasts()).toBe(before);
  });

  it('clears every toast, and ids keep growing afterwards', () => {
    toasts.info('a');
    toasts.error('b');
    toasts.clear();
    expect(toasts.toasts()).toEqual([]);
    jasmine.clock().tick(10_000);
    expect(toasts.warning('c')).toBe(3);
  });
});
