import { ChangeDetectionStrategy, Component, OnDestroy, computed, inject, signal } from '@angular/core';
import { Router } from '@angular/router';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { categoryEntries, countText, filterRecords } from '../shared/catalog/catalog-filter';
import { IconPipe } from '../shared/icon/icon.pipe';
import { TEMPLATES, Template, templateCategory } from './templates';

export const COPIED_MS = 2_000;

/** Ready-made questions about the user's money; "Use" puts one into the chat's input. */
@Component({
  selector: 'app-use-cases',
  imports: [HugeiconsIconComponent, IconPipe],
  templateUrl: './use-cases.html',
  styleUrls: ['../transactions/transaction-screens.css', '../shared/finance-screen.css', '../shared/catalog/catalog-screen.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class UseCases implements OnDestroy {
  private readonly router = inject(Router);

  protected readonly categories = categoryEntries(TEMPLATES, 'All Templates', (id) => templateCategory(id));
  protected readonly templateCategory = templateCategory;

  readonly search = signal('');
  readonly category = signal('all');
  readonly selected = signal<Template | null>(null);
  readonly view = signal<'list' | 'grid'>('grid');
  readonly collapsed = signal(false);
  readonly menuOpen = signal(false);
  readonly copiedId = signal('');
  private copiedTimer: ReturnType<typeof setTimeout> | undefined;

  readonly shown = computed(() =>
    filterRecords(TEMPLATES, this.category(), this.search(), (t) => [t.title, t.description, t.prompt]),
  );
  readonly countLine = computed(() => countText(this.shown().length, 'template'));
  readonly activeLabel = computed(
    () => this.categories.find((c) => c.id === this.category())?.label ?? 'All Templates',
  );

  ngOnDestroy(): void {
    clearTimeout(this.copiedTimer);
  }

  chooseCategory(id: string): void {
    this.category.set(id);
    this.menuOpen.set(false);
  }

  use(template: Template, event?: Event): void {
    event?.stopPropagation();
    this.selected.set(null);
    const queryParams: Record<string, string> = { prompt: template.prompt };
    if (template.skill_id) {
      queryParams['skill'] = template.skill_id;
      queryParams['skillName'] = template.skill_name || template.skill_id;
    }
    void this.router.navigate(['/wexo-chat'], { queryParams });
  }

  async copy(template: Template): Promise<void> {
    try {
      await navigator.clipboard.writeText(template.prompt);
      this.copiedId.set(template.id);
      clearTimeout(this.copiedTimer);
      this.copiedTimer = setTimeout(() => this.copiedId.set(''), COPIED_MS);
    } catch {
      // The clipboard refused: nothing to show.
    }
  }

  protected valueOf(event: Event): string {
    return (event.target as HTMLInputElement).value;
  }
}
