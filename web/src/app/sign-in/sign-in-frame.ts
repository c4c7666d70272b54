import { ChangeDetectionStrategy, Component } from '@angular/core';

import { GridShape } from '../shared/grid-shape/grid-shape';

/**
 * The two halves of the sign-in screens: the projected form on the left and,
 * on large windows only, the product's mark on the right.
 */
@Component({
  selector: 'app-sign-in-frame',
  imports: [GridShape],
  template: `
    <div class="form-half">
      <div class="form-column"><ng-content /></div>
    </div>
    <aside class="brand-half">
      <app-grid-shape />
      <div class="brand">
        <img src="images/logo/wexo-icon.png" alt="" width="72" height="72" />
        <p class="name">Wexo</p>
        <p class="tagline">Talk to your bank accounts</p>
      </div>
    </aside>
  `,
  styleUrl: './sign-in-frame.css',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SignInFrame {}
