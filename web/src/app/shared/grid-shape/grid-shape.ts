import { ChangeDetectionStrategy, Component } from '@angular/core';

/** The decorative grid behind the full-window screens: top right, and bottom left turned over. */
@Component({
  selector: 'app-grid-shape',
  template: `
    <img class="top-right" src="images/shape/grid-01.svg" alt="grid" />
    <img class="bottom-left" src="images/shape/grid-01.svg" alt="grid" />
  `,
  styles: `
    :host {
      position: absolute;
      inset: 0;
      z-index: -1;
      overflow: hidden;
      pointer-events: none;
    }
    img {
      position: absolute;
      width: 100%;
      max-width: 250px;
    }
    .top-right {
      top: 0;
      right: 0;
    }
    .bottom-left {
      bottom: 0;
      left: 0;
      transform: rotate(180deg);
    }
    @media (min-width: 1280px) {
      img {
        max-width: 450px;
      }
    }
  `,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class GridShape {}
