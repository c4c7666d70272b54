import { TestBed } from '@angular/core/testing';

import { ToastHost } from './toast-host';
import { ToastService } from './toast.service';

describe('app-toast-host', () => {
  let toasts: ToastService;

  beforeEach(() => {
    jasmine.clock().install();
    toasts = TestBed.inject(ToastService);
  });

  afterEach(() => jasmine.clock().uninstall());

  function render() {
    const fixture = TestBed.createComponent(ToastHost);
    fixture.detectChanges();
    return { fixture, root: fixture.nativeElement as HTMLElement };
  }

  it('is a polite live region named "Notifications"', () => {
    const region = render().root.querySelector('[role="region"]')!;
    expect(region.getAttribute('aria-live')).toBe('polite');
    expect(region.getAttribute('aria-label')).toBe('Notifications');
  });

  it('shows each toast with its mark, its message and a dismiss button, in order', () => {
    const { fixture, root } = render();
    toasts.success('Saved');
    toasts.error('Failed to save');
    toasts.warning('Check the amount');
    toasts.info('Syncing');
    fixture.detectChanges();
    const shown = [...root.querySelectorAll<HTMLElement>('.toast')].map((el) => ({
      kind: el.dataset['kind'],
      mark: el.querySelector('.mark')!.textContent!.trim(),
      markHidden: el.querySelector('.mark')!.getAttribute('aria-hidden'),
      message: el.querySelector('.message')!.textContent!.trim(),
      button: el.querySelector('button')!.textContent!.trim(),
      buttonName: el.querySelector('button')!.getAttribute('aria-label'),
    }));
    const row = (kind: string, mark: string, message: string) => ({
      kind,
      mark,
      markHidden: 'true',
      message,
      button: '×',
      buttonName: 'Dismiss notification',
    });
    expect(shown).toEqual([
      row('success', '\u2713', 'Saved'),
      row('error', '!', 'Failed to save'),
      row('warning', '!', 'Check the amount'),
      row('info', 'i', 'Syncing'),
    ]);
  });

  it('dismisses a toast through its button', () => {
    const { fixture, root } = render();
    toasts.info('one', 0);
    toasts.info('two', 0);
    fixture.detectChanges();
    root.querySelectorAll<HTMLButtonElement>('.toast button')[0].click();
    fixture.detectChanges();
    expect([...root.querySelectorAll('.message')].map((el) => el.textContent!.trim())).toEqual(['two']);
  });

  it('takes a toast away when its time is up', () => {
    const { fixture, root } = render();
    toasts.success('brief');
    fixture.detectChanges();
    expect(root.querySelectorAll('.toast').length).toBe(1);
    jasmine.clock().tick(4_000);
    fixture.detectChanges();
    expect(root.querySelectorAll('.toast').length).toBe(0);
  });

  it('colours each kind from the status tokens', () => {
    const { fixture, root } = render();
    document.body.appendChild(root);
    toasts.success('s');
    toasts.error('e');
    toasts.warning('w');
    toasts.info('i');
    fixture.detectChanges();
    const token = (name: string) => {
      const probe = document.createElement('div');
      probe.style.color = `var(${name})`;
      document.body.appendChild(probe);
      const value = getComputedStyle(probe).color;
      probe.remove();
      return value;
    };
    const [success, error, warning, info] = [...root.querySelectorAll<HTMLElement>('.toast')];
    const styleOf = (el: HTMLElement) => ({
      border: getComputedStyle(el).borderTopColor,
      mark: getComputedStyle(el.querySelector('.mark')!).backgroundColor,
    });
    expect(styleOf(success)).toEqual({ border: token('--wx-success'), mark: token('--wx-success') });
    expect(styleOf(error)).toEqual({ border: token('--wx-error'), mark: token('--wx-error') });
    expect(getComputedStyle(error).backgroundColor).toBe(token('--wx-error-soft'));
    expect(styleOf(warning)).toEqual({ border: token('--wx-warning'), mark: token('--wx-warning') });
    expect(styleOf(info)).toEqual({ border: token('--wx-info'), mark: token('--wx-info') });
    root.remove();
  });
});
