import { ChangeDetectionStrategy, Component, output } from '@angular/core';

/** Offers the restart once an update has been downloaded and installed. */
@Component({
  selector: 'app-update-overlay',
  template: `
    <div class="card" role="dialog" aria-modal="true" aria-labelledby="update-title">
      <img class="logo" src="images/logo/wexo-icon.png" alt="" width="56" height="56" />
      <h2 id="update-title" class="title">Update Available</h2>
      <p class="text">A new version of Wexo is ready to install.</p>
      <button type="button" class="accent-button restart" (click)="restart.emit()">Restart to update</button>
    </div>
  `,
  styleUrls: ['./accent-button.css', './update-overlay.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class UpdateOverlay {
  readonly restart = output<void>();
}
