import { Component, signal } from '@angular/core';
import { ComponentFixture, TestBed, fakeAsync, tick } from '@angular/core/testing';

import { Loader, LoaderSize, MESSAGE_CYCLE_MS } from './loader';

@Component({
  imports: [Loader],
  template: `
    @if (shown()) {
      <wexo-loader
        [size]="size()"
        [label]="label()"
        [subtitle]="subtitle()"
        [messages]="messages()"
        [fullScreen]="fullScreen()"
        [inline]="inline()"
      />
    }
  `,
})
class Host {
  readonly shown = signal(true);
  readonly size = signal<LoaderSize>('md');
  readonly label = signal<string | undefined>(undefined);
  readonly subtitle = signal<string | undefined>(undefined);
  readonly messages = signal<readonly string[] | undefined>(undefined);
  readonly fullScreen = signal(false);
  readonly inline = signal(false);
}

describe('wexo-loader', () => {
  let fixture: ComponentFixture<Host>;
  let host: Host;

  function create(setup: (h: Host) => void = () => {}): void {
    fixture = TestBed.createComponent(Host);
    host = fixture.componentInstance;
    setup(host);
    fixture.detectChanges();
  }

  const element = () => fixture.nativeElement.querySelector('wexo-loader') as HTMLElement | null;
  const line = () => element()?.querySelector('.subtitle')?.textContent?.trim() ?? null;
  const loader = () => fixture.debugElement.children[0]?.componentInstance as Loader;

  it('shows the book alone, named "Loading", without inputs', () => {
    create();
    const book = element()!.querySelector('[role="status"]')!;
    expect(book.getAttribute('aria-label')).toBe('Loading');
    expect(element()!.querySelector('.label')).toBeNull();
    expect(line()).toBeNull();
    expect(element()!.getAttribute('data-size')).toBe('md');
  });

  it('names the book by its label and shows the label and the subtitle', () => {
    create((h) => {
      h.label.set('Linking your bank');
      h.subtitle.set('One moment');
      h.size.set('lg');
      h.fullScreen.set(true);
    });
    expect(element()!.querySelector('[role="status"]')!.getAttribute('aria-label')).toBe('Linking your bank');
    expect(element()!.querySelector('.label')!.textContent!.trim()).toBe('Linking your bank');
    expect(line()).toBe('One moment');
    expect(element()!.getAttribute('data-size')).toBe('lg');
    expect(element()!.classList).toContain('full-screen');
    expect(element()!.classList).not.toContain('inline');
  });

  it('shows one message for good and runs no timer', fakeAsync(() => {
    create((h) => {
      h.subtitle.set('ignored');
      h.messages.set(['Only one']);
    });
    expect(line()).toBe('Only one');
    tick(MESSAGE_CYCLE_MS * 3);
    fixture.detectChanges();
    expect(line()).toBe('Only one');
    expect(loader().cycleIndex()).toBe(0);
  }));

  it('cycles three messages every 2.8 seconds', fakeAsync(() => {
    create((h) => h.messages.set(['first', 'second', 'third']));
    expect(line()).toBe('first');
    tick(2_800);
    fixture.detectChanges();
    expect(line()).toBe('second');
    tick(5_600);
    fixture.detectChanges();
    expect(line()).toBe('first');
    host.shown.set(false);
    fixture.detectChanges();
  }));

  it('stops its timer when destroyed', fakeAsync(() => {
    create((h) => h.messages.set(['a', 'b']));
    const instance = loader();
    tick(2_800);
    expect(instance.cycleIndex()).toBe(1);
    host.shown.set(false);
    fixture.detectChanges();
    tick(2_800 * 3);
    expect(instance.cycleIndex()).toBe(1);
  }));

  it('does not start a timer for messages given after creation', fakeAsync(() => {
    create();
    host.messages.set(['a', 'b']);
    fixture.detectChanges();
    expect(line()).toBe('a');
    tick(2_800 * 2);
    fixture.detectChanges();
    expect(line()).toBe('a');
  }));
});
