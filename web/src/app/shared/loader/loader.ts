import {
  ChangeDetectionStrategy,
  Component,
  OnDestroy,
  OnInit,
  booleanAttribute,
  computed,
  input,
  signal,
} from '@angular/core';

export type LoaderSize = 'sm' | 'md' | 'lg';

/** How long each cycling message shows. */
export const MESSAGE_CYCLE_MS = 2_800;

/**
 * The loading indicator of whole panels and screens: a book whose pages turn,
 * with an optional heading and a line that can cycle through short messages.
 */
@Component({
  selector: 'wexo-loader',
  templateUrl: './loader.html',
  styleUrl: './loader.css',
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: {
    '[attr.data-size]': 'size()',
    '[class.full-screen]': 'fullScreen()',
    '[class.inline]': 'inline()',
  },
})
export class Loader implements OnInit, OnDestroy {
  readonly size = input<LoaderSize>('md');
  /** Heading under the book, and the book's accessible name. */
  readonly label = input<string>();
  /** Fixed line under the heading, shown when no messages are given. */
  readonly subtitle = input<string>();
  /** Lines shown in turn instead of the subtitle. */
  readonly messages = input<readonly string[]>();
  readonly fullScreen = input(false, { transform: booleanAttribute });
  readonly inline = input(false, { transform: booleanAttribute });

  readonly cycleIndex = signal(0);

  readonly currentSubtitle = computed(() => {
    const messages = this.messages();
    if (messages && messages.length > 0) return messages[this.cycleIndex() % messages.length];
    return this.subtitle() ?? '';
  });

  readonly accessibleName = computed(() => this.label() || 'Loading');

  private timer: ReturnType<typeof setInterval> | undefined;

  ngOnInit(): void {
    // The timer follows the messages given at creation; later changes do not start or stop it.
    if ((this.messages()?.length ?? 0) < 2) return;
    this.timer = setInterval(() => {
      const count = this.messages()?.length ?? 0;
      this.cycleIndex.update((index) => (count > 0 ? (index + 1) % count : 0));
    }, MESSAGE_CYCLE_MS);
  }

  ngOnDestroy(): void {
    clearInterval(this.timer);
  }
}
