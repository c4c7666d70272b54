import { ChangeDetectionStrategy, Component, inject } from '@angular/core';
import { RouterLink, RouterLinkActive, RouterOutlet } from '@angular/router';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { IconPipe } from '../../shared/icon/icon.pipe';
import { SimulatorActionsService } from '../simulator-actions.service';

/** The financial planner's frame: its heading, the two tabs, the buttons the plan screen offers, then the tab's screen. */
@Component({
  selector: 'app-simulator',
  imports: [HugeiconsIconComponent, IconPipe, RouterLink, RouterLinkActive, RouterOutlet],
  templateUrl: './simulator.html',
  styleUrls: ['../../transactions/transaction-screens.css', '../../shared/finance-screen.css', './simulator.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class Simulator {
  protected readonly actions = inject(SimulatorActionsService);
  protected readonly tabs = [
    { label: 'My Plan', path: 'plan' },
    { label: 'Can I Afford It?', path: 'decide' },
  ];
}
