import { ChangeDetectionStrategy, Component, computed, inject, signal } from '@angular/core';
import { takeUntilDestroyed } from '@angular/core/rxjs-interop';
import { ActivatedRoute, RouterLink } from '@angular/router';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { IconPipe } from '../shared/icon/icon.pipe';
import {
  EMPTY_FORM,
  FEEDBACK_STORAGE_KEY,
  FeedbackItem,
  FeedbackType,
  NewItemForm,
  SortBy,
  countText,
  feedbackDate,
  newItem,
  parseBoard,
  sampleItems,
  sectionStatuses,
  shownItems,
  statusLabel,
  statusTone,
  toggleVote,
  withComment,
} from './feedback-items';

/** The words of each section. */
const SECTION_TEXT = {
  bug: {
    icon: 'bug',
    heading: 'Bug Reports',
    create: 'Report Bug',
    plural: 'bug reports',
    first: 'report a bug!',
    dialog: 'Report a Bug',
    titlePlaceholder: 'Brief description of the bug…',
    descriptionPlaceholder: 'What happened? What did you expect instead?',
    submit: 'Bug Report',
  },
  feature: {
    icon: 'sparkles',
    heading: 'Feature Requests',
    create: 'Request Feature',
    plural: 'feature requests',
    first: 'request a feature!',
    dialog: 'Request a Feature',
    titlePlaceholder: 'What feature do you need?',
    descriptionPlaceholder: 'Describe the feature in detail…',
    submit: 'Feature Request',
  },
} as const;

const SEVERITY_OPTIONS = [
  { value: 'low', label: 'Low — Minor inconvenience' },
  { value: 'medium', label: 'Medium — Noticeable issue' },
  { value: 'high', label: 'High — Breaks my workflow' },
  { value: 'critical', label: 'Critical — App is unusable' },
] as const;

/** A local board of bug reports and feature requests; nothing of it leaves the machine. */
@Component({
  selector: 'app-feedback',
  imports: [HugeiconsIconComponent, IconPipe, RouterLink],
  templateUrl: './feedback.html',
  styleUrls: [
    '../transactions/transaction-screens.css',
    '../shared/finance-screen.css',
    '../shared/finance-cards/finance-cards.css',
    '../shared/board-screens.css',
    '../shared/tones/tones.css',
    './feedback.css',
  ],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class Feedback {
  private readonly route = inject(ActivatedRoute);

  readonly items = signal<FeedbackItem[]>(this.load());
  readonly activeSection = signal<FeedbackType>('bug');
  readonly expandedId = signal<string | null>(null);
  readonly showNewModal = signal(false);
  readonly searchQuery = signal('');
  readonly statusFilter = signal('all');
  readonly statusDropdownOpen = signal(false);
  readonly sortBy = signal<SortBy>('votes');
  readonly commentDrafts = signal<Record<string, string>>({});
  readonly form = signal<NewItemForm>({ ...EMPTY_FORM });

  protected readonly severityOptions = SEVERITY_OPTIONS;
  protected readonly statusLabel = statusLabel;
  protected readonly statusTone = statusTone;
  protected readonly feedbackDate = feedbackDate;
  protected readonly countText = countText;

  readonly text = computed(() => SECTION_TEXT[this.activeSection()]);
  readonly statuses = computed(() => sectionStatuses(this.activeSection()));
  readonly shown = computed(() =>
    shownItems(this.items(), this.activeSection(), this.searchQuery(), this.statusFilter(), this.sortBy()),
  );
  readonly bugCount = computed(() => this.items().filter((i) => i.type === 'bug').length);
  readonly featureCount = computed(() => this.items().filter((i) => i.type === 'feature').length);
  readonly filtering = computed(() => this.searchQuery().trim() !== '' || this.statusFilter() !== 'all');
  readonly canSubmit = computed(() => this.form().title.trim() !== '');

  constructor() {
    this.route.data.pipe(takeUntilDestroyed()).subscribe((data) => {
      this.switchSection(data['section'] === 'feature' ? 'feature' : 'bug');
    });
  }

  vote(id: string, event: Event): void {
    event.stopPropagation();
    this.save(toggleVote(this.items(), id));
  }

  toggleExpanded(id: string): void {
    this.expandedId.update((current) => (current === id ? null : id));
  }

  setDraft(id: string, text: string): void {
    this.commentDrafts.update((drafts) => ({ ...drafts, [id]: text }));
  }

  postComment(id: string): void {
    const next = withComment(this.items(), id, this.commentDrafts()[id] ?? '', { id: crypto.randomUUID(), now: new Date() });
    if (!next) return;
    this.save(next);
    this.setDraft(id, '');
  }

  chooseStatus(status: string): void {
    this.statusFilter.set(status);
    this.statusDropdownOpen.set(false);
  }

  openNew(): void {
    this.form.set({ ...EMPTY_FORM });
    this.showNewModal.set(true);
  }

  closeNew(): void {
    this.showNewModal.set(false);
  }

  setField<K extends keyof NewItemForm>(key: K, value: NewItemForm[K]): void {
    this.form.update((form) => ({ ...form, [key]: value }));
  }

  submit(): void {
    const item = newItem(this.form(), this.activeSection(), crypto.randomUUID(), new Date());
    if (!item) return;
    this.save([item, ...this.items()]);
    this.showNewModal.set(false);
    this.expandedId.set(item.id);
  }

  private switchSection(section: FeedbackType): void {
    if (section === this.activeSection()) return;
    this.activeSection.set(section);
    this.expandedId.set(null);
    this.statusFilter.set('all');
    this.statusDropdownOpen.set(false);
    this.searchQuery.set('');
  }

  /** The stored board; an empty one receives the samples, which are stored at once. */
  private load(): FeedbackItem[] {
    const items = parseBoard(localStorage.getItem(FEEDBACK_STORAGE_KEY));
    if (items.length > 0) return items;
    const samples = sampleItems(new Date());
    localStorage.setItem(FEEDBACK_STORAGE_KEY, JSON.stringify(samples));
    return samples;
  }

  /** Every change is stored at once, as the whole board. */
  private save(items: FeedbackItem[]): void {
    this.items.set(items);
    localStorage.setItem(FEEDBACK_STORAGE_KEY, JSON.stringify(items));
  }
}
