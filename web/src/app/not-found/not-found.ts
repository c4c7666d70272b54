import { ChangeDetectionStrategy, Component } from '@angular/core';
import { RouterLink } from '@angular/router';

import { GridShape } from '../shared/grid-shape/grid-shape';

/** The screen of every address that no route knows. */
@Component({
  selector: 'app-not-found',
  imports: [GridShape, RouterLink],
  templateUrl: './not-found.html',
  styleUrl: './not-found.css',
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class NotFound {
  readonly year = new Date().getFullYear();
}
