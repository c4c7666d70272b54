import { ChangeDetectionStrategy, Component, computed, input } from '@angular/core';

import { PASSWORD_RULES, passwordFlags } from './validators';

/** The password rules under a password field, each marked met (✓) or not yet (○). */
@Component({
  selector: 'app-password-checklist',
  template: `
    <ul>
      @for (line of lines(); track line.label) {
        <li [class.met]="line.met">
          <span class="mark" aria-hidden="true">{{ line.met ? '\u2713' : '\u25CB' }}</span> {{ line.label }}
        </li>
      }
    </ul>
  `,
  styles: `
    ul {
      display: grid;
      gap: var(--wx-space-1);
      margin: var(--wx-space-2) 0 0;
      padding: 0;
      list-style: none;
      font-size: var(--wx-text-xs);
      color: var(--wx-text-muted);
    }
    li {
      display: flex;
      gap: var(--wx-space-2);
      align-items: center;
    }
    .mark {
      width: 1em;
      color: var(--wx-text-faint);
      text-align: center;
    }
    .met .mark {
      color: var(--wx-success);
      font-weight: var(--wx-weight-bold);
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class PasswordChecklist {
  readonly password = input.required<string>();

  readonly lines = computed(() => {
    const flags = passwordFlags(this.password());
    return PASSWORD_RULES.map((rule) => ({ label: rule.label, met: flags[rule.flag] }));
  });
}
