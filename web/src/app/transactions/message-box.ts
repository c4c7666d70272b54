import { ChangeDetectionStrategy, Component, computed, input } from '@angular/core';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { IconPipe } from '../shared/icon/icon.pipe';

export type MessageKind = 'error' | 'success';

/** A boxed message of a screen: a failure (announced at once) or a success. */
@Component({
  selector: 'app-message-box',
  imports: [HugeiconsIconComponent, IconPipe],
  template: `
    <div class="message-box" [class]="kind()" [attr.role]="kind() === 'error' ? 'alert' : 'status'">
      <hugeicons-icon [icon]="icon() | icon" [size]="18" [strokeWidth]="1.75" aria-hidden="true" />
      <span class="message">{{ message() }}</span>
    </div>
  `,
  styles: `
    :host {
      display: block;
      margin-bottom: var(--wx-space-6);
    }

    .message-box {
      display: flex;
      align-items: flex-start;
      gap: var(--wx-space-2);
      padding: var(--wx-space-3) var(--wx-space-4);
      border: 1px solid var(--mark);
      border-radius: var(--wx-radius-md);
      background: var(--soft);
      color: var(--wx-text);
      overflow-wrap: anywhere;
    }

    .message-box.error {
      --mark: var(--wx-error);
      --soft: var(--wx-error-soft);
    }

    .message-box.success {
      --mark: var(--wx-success);
      --soft: var(--wx-success-soft);
    }

    hugeicons-icon {
      flex: none;
      color: var(--mark);
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class MessageBox {
  readonly kind = input<MessageKind>('error');
  readonly message = input('');

  protected readonly icon = computed(() => (this.kind() === 'error' ? 'alert-circle' : 'check-circle'));
}
