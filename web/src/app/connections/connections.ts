import {
  ChangeDetectionStrategy,
  Component,
  ElementRef,
  OnDestroy,
  OnInit,
  afterNextRender,
  computed,
  inject,
  signal,
  viewChild,
} from '@angular/core';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { BudgetCacheService } from '../core/finance/budget-cache.service';
import { IconPipe } from '../shared/icon/icon.pipe';
import { StateCard } from '../shared/state-card/state-card';
import {
  BankEntry,
  LinkedBank,
  SortMode,
  bankInitials,
  bankingProviderCards,
  buildBankEntries,
  discColourIndex,
  matchEnrollments,
  merchantIconPath,
  visibleEntries,
} from './bank-entries';
import { BankLinkService } from './bank-link.service';
import { toProviderEntry } from './provider-catalog';
import { PROVIDER_CATALOG } from './provider-catalog.data';
import { removalQuestion } from './removal-question';
import { TellerSetup } from './teller-setup';

/** How many more cards each "Show more banks" renders. */
export const RENDER_STEP = 60;

/** The logo disc colours, one of the shared status pairs each. */
const DISC_COLOURS = ['accent', 'success', 'warning', 'info'] as const;

/**
 * What a card shows as its logo: the bank's image (`src`), its initials on a
 * coloured disc once the image failed (`text`, `colour`), or the building
 * icon for a bank whose web domain is not known.
 */
export interface BankLogo {
  kind: 'image' | 'initials' | 'building';
  src: string;
  text: string;
  colour: (typeof DISC_COLOURS)[number];
}

/**
 * The Banks screen: every bank that can be linked through the provider, the
 * linked ones first, with search, two sort orders and the bank dialog.
 */
@Component({
  selector: 'app-wexo-connections',
  imports: [HugeiconsIconComponent, IconPipe, StateCard, TellerSetup],
  templateUrl: './connections.html',
  styleUrls: ['./spinner.css', './connections.css'],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class Connections implements OnInit, OnDestroy {
  private readonly bank = inject(BankLinkService);
  private readonly cache = inject(BudgetCacheService);

  readonly searchQuery = signal('');
  readonly sortMode = signal<SortMode>('popular');
  readonly entries = signal<BankEntry[]>([]);
  readonly limit = signal(RENDER_STEP);
  readonly tellerConfigured = signal(false);
  readonly tellerAccountCount = signal(0);
  readonly showTellerSetup = signal(false);
  readonly tellerBankTarget = signal('');
  /** Entry ids whose logo image failed to load. */
  readonly failedLogos = signal<ReadonlySet<string>>(new Set());

  readonly filtered = computed(() => visibleEntries(this.entries(), this.searchQuery(), this.sortMode()));
  readonly visibleBanks = computed(() => this.filtered().slice(0, this.limit()));
  readonly hasMore = computed(() => this.filtered().length > this.limit());
  readonly connectedCount = computed(() => this.entries().filter((entry) => entry.connected).length);
  readonly totalCount = computed(() => this.entries().length);
  /** No bank listed because the list is on its way, or because it failed: then no count and no "no match". */
  readonly listLoading = computed(() => this.bank.institutions().length === 0 && this.bank.institutionsLoading());
  readonly listFailure = computed(() => (this.bank.institutions().length === 0 ? this.bank.institutionsError() : ''));
  /** The provider's banks by entry id, for the logos. */
  private readonly institutionById = computed(() => new Map(this.bank.institutions().map((i) => [i.id, i])));

  /** The cards that the tool-provider catalogue adds, before the provider's banks. */
  private readonly catalogueCards = bankingProviderCards(PROVIDER_CATALOG.map(toProviderEntry));
  /** Entry id to the enrollment id that links it. */
  private enrollmentOf = new Map<string, string>();
  private linkedBanks: LinkedBank[] = [];
  private readonly marker = viewChild<ElementRef<HTMLElement>>('moreMarker');
  private observer: IntersectionObserver | undefined;

  constructor() {
    afterNextRender(() => this.watchMarker());
  }

  ngOnInit(): void {
    void this.start();
  }

  ngOnDestroy(): void {
    this.observer?.disconnect();
  }

  private async start(): Promise<void> {
    await this.bank.loadInstitutions();
    await this.loadLinkStatus();
  }

  /** Loads the bank list and the link status again, after a failed load. */
  retry(): void {
    void this.start();
  }

  /** Reads which banks are linked and rebuilds the cards; any failure shows every bank as not linked. */
  async loadLinkStatus(): Promise<void> {
    this.enrollmentOf = new Map();
    this.linkedBanks = [];
    try {
      const status = await this.bank.credentialStatus();
      this.tellerConfigured.set(status.configured);
      if (status.configured) {
        const enrollments = await this.bank.listEnrollments();
        this.tellerAccountCount.set(enrollments.reduce((sum, e) => sum + (e.account_count ?? 0), 0));
        const matched = matchEnrollments(this.bank.institutions(), enrollments);
        this.enrollmentOf = matched.enrollmentOf;
        this.linkedBanks = matched.unmatched;
      } else {
        this.tellerAccountCount.set(0);
      }
    } catch (err) {
      console.warn('[Connections] link status failed:', err);
      this.tellerConfigured.set(false);
      this.tellerAccountCount.set(0);
      this.enrollmentOf = new Map();
      this.linkedBanks = [];
    }
    this.entries.set([
      ...this.catalogueCards,
      ...buildBankEntries(this.bank.institutions(), this.enrollmentOf, this.linkedBanks),
    ]);
  }

  // ---- search, sort, progressive rendering ------------------------------------

  search(query: string): void {
    this.searchQuery.set(query);
    this.limit.set(RENDER_STEP);
  }

  showMore(): void {
    this.limit.update((limit) => limit + RENDER_STEP);
  }

  private watchMarker(): void {
    const marker = this.marker()?.nativeElement;
    if (!marker || typeof IntersectionObserver === 'undefined') return;
    this.observer = new IntersectionObserver(
      (seen) => {
        if (seen.some((entry) => entry.isIntersecting) && this.hasMore()) this.showMore();
      },
      { rootMargin: '200px' },
    );
    this.observer.observe(marker);
  }

  // ---- logos ----------------------------------------------------------------

  logoOf(entry: BankEntry): BankLogo {
    const institution = this.institutionById().get(entry.id);
    const logo: BankLogo = {
      kind: 'building',
      src: '',
      text: bankInitials(entry.name),
      colour: DISC_COLOURS[discColourIndex(entry.name, DISC_COLOURS.length)],
    };
    if (!institution?.known) return logo;
    if (this.failedLogos().has(entry.id)) return { ...logo, kind: 'initials' };
    return { ...logo, kind: 'image', src: merchantIconPath(institution.domain) };
  }

  logoFailed(entry: BankEntry): void {
    this.failedLogos.update((failed) => new Set(failed).add(entry.id));
  }

  // ---- card actions -----------------------------------------------------------

  openSetup(entry: BankEntry): void {
    this.tellerBankTarget.set(entry.name);
    this.showTellerSetup.set(true);
  }

  toggle(entry: BankEntry): void {
    if (entry.connected) void this.disconnect(entry);
    else this.openSetup(entry);
  }

  async disconnect(entry: BankEntry): Promise<void> {
    const enrollmentId = this.enrollmentOf.get(entry.id);
    if (!enrollmentId) return;
    // Removing deletes the bank's stored accounts and transactions: ask first.
    if (!this.bank.confirm(removalQuestion(entry.name))) return;
    this.patch(entry.id, { loading: true });
    try {
      await this.bank.removeEnrollment(enrollmentId);
      this.patch(entry.id, { connected: false, configured: false });
      this.enrollmentOf.delete(entry.id);
      this.cache.refreshAll().catch(() => undefined);
    } catch (err) {
      console.warn('[Connections] disconnect failed:', err);
    } finally {
      this.patch(entry.id, { loading: false });
    }
  }

  setupClosed(): void {
    this.showTellerSetup.set(false);
    this.tellerBankTarget.set('');
    void this.loadLinkStatus();
  }

  private patch(id: string, change: Partial<BankEntry>): void {
    this.entries.update((entries) => entries.map((entry) => (entry.id === id ? { ...entry, ...change } : entry)));
  }
}
