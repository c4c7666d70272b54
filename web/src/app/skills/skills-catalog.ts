import { ChangeDetectionStrategy, Component, OnInit, computed, inject, signal } from '@angular/core';
import { ActivatedRoute, Router } from '@angular/router';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { BridgeService } from '../core/native/bridge.service';
import { categoryEntries, countText, filterRecords } from '../shared/catalog/catalog-filter';
import { IconPipe } from '../shared/icon/icon.pipe';
import { SKILLS, Skill, skillCategory } from './skills';

/** The built-in agent skills; "Launch" opens the chat for a skill. */
@Component({
  selector: 'app-skills-catalog',
  imports: [HugeiconsIconComponent, IconPipe],
  templateUrl: './skills-catalog.html',
  styleUrls: ['../transactions/transaction-screens.css', '../shared/finance-screen.css', '../shared/catalog/catalog-screen.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class SkillsCatalog implements OnInit {
  private readonly bridge = inject(BridgeService);
  private readonly router = inject(Router);
  private readonly route = inject(ActivatedRoute);

  protected readonly categories = categoryEntries(SKILLS, 'All Skills', skillCategory);
  protected readonly skillCategory = skillCategory;

  readonly search = signal('');
  readonly category = signal('all');
  readonly selected = signal<Skill | null>(null);
  readonly launching = signal('');
  readonly view = signal<'list' | 'grid'>('list');
  readonly menuOpen = signal(false);
  readonly connected = this.bridge.connected;

  readonly shown = computed(() =>
    filterRecords(SKILLS, this.category(), this.search(), (s) => [s.name, s.description, s.category]),
  );
  readonly countLine = computed(() => countText(this.shown().length, 'skill'));
  readonly activeLabel = computed(() => this.categories.find((c) => c.id === this.category())?.label ?? 'All Skills');

  ngOnInit(): void {
    this.bridge.connect();
    const q = this.route.snapshot.queryParamMap.get('q');
    if (q) this.search.set(q);
  }

  chooseCategory(id: string): void {
    this.category.set(id);
    this.menuOpen.set(false);
  }

  launch(skill: Skill, event?: Event): void {
    event?.stopPropagation();
    if (!this.connected()) return;
    this.launching.set(skill.id);
    void this.router.navigate(['/wexo-chat'], { queryParams: { skill: skill.id, skillName: skill.name } });
  }

  launchSelected(): void {
    const skill = this.selected();
    if (!skill) return;
    this.selected.set(null);
    this.launch(skill);
  }

  protected valueOf(event: Event): string {
    return (event.target as HTMLInputElement).value;
  }
}
