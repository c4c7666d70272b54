import { ChangeDetectionStrategy, Component, DestroyRef, OnInit, afterNextRender, computed, inject, signal, Injector } from '@angular/core';
import { takeUntilDestroyed } from '@angular/core/rxjs-interop';
import { ActivatedRoute, Router } from '@angular/router';
import { NgTemplateOutlet } from '@angular/common';
import { HugeiconsIconComponent } from '@hugeicons/angular';

import { AuthService, CLOUD_API_BASE, CLOUD_AUTH_BASE, PAYMENT_SERVICE_BASE } from '../core/auth/auth.service';
import { BridgeService } from '../core/native/bridge.service';
import { RequestArgs, RequestName } from '../core/native/bridge-requests';
import { ConnectBalance, MarketplacePurchase, MarketplaceReview } from '../core/native/commands';
import { DesktopService } from '../core/native/desktop.service';
import { IconPipe } from '../shared/icon/icon.pipe';
import { StateCard } from '../shared/state-card/state-card';
import { MarketplaceCacheService } from './marketplace-cache.service';
import {
  CATEGORIES,
  LicenseTier,
  Listing,
  Ownership,
  PRICE_FILTERS,
  PriceFilter,
  RPC_CALL_NAMES,
  SORTS,
  SortId,
  actionFailureText,
  bioPreview,
  categoryLabel,
  commaList,
  connectionLabel,
  countLabel,
  failureReason,
  failureText,
  fileNameOf,
  formatDate,
  formatDownloads,
  formatPrice,
  formatRating,
  iconFileError,
  iconSizeError,
  isMissingCommand,
  isOpenableServerAddress,
  mainButtonLabel,
  ownership,
  priceFiltered,
  profileImageError,
  publishError,
  refundEligible,
  refusalText,
  requestArguments,
  searchListings,
  skillIdFrom,
  tierPrice,
} from './marketplace-logic';

export type Section = 'browse' | 'my-purchases' | 'request-skill' | 'sell-skill' | 'my-skills' | 'profile' | 'earnings';

const SECTION_PATHS: Record<Section, string> = {
  browse: '/wexo-marketplace',
  'my-purchases': '/wexo-marketplace/purchases',
  'request-skill': '/wexo-marketplace/requests',
  'sell-skill': '/wexo-marketplace/sell',
  'my-skills': '/wexo-marketplace/my-skills',
  profile: '/wexo-marketplace/profile',
  earnings: '/wexo-marketplace/earnings',
};

const MESSAGE_MS = 5_000;
const SEARCH_DELAY_MS = 400;
export const PROFILE_IMAGE_KEY = 'wexo_profile_image';
export const ONBOARDING_UNAVAILABLE = 'Stripe onboarding is unavailable right now. Please try again later.';

interface Developer {
  user_id: string;
  display_name: string;
  bio: string;
  skills: string[];
  experience: string;
  portfolio_url: string;
  github_url: string;
  completed_bounties: number;
  tier: string;
}

interface DetailData {
  listing: Listing;
  developer: Developer;
  reviews: MarketplaceReview[];
  related_skills: Listing[];
}

type DetailTab = 'overview' | 'tools' | 'reviews' | 'changelog' | 'support';
type EarningsTab = 'overview' | 'sales' | 'reviews' | 'payouts';

/** The marketplace of skills: catalogue, detail, library, requests and the developer area. */
@Component({
  selector: 'app-wexo-marketplace',
  imports: [HugeiconsIconComponent, IconPipe, NgTemplateOutlet, StateCard],
  templateUrl: './marketplace.html',
  styleUrls: [
    '../transactions/transaction-screens.css',
    '../shared/finance-screen.css',
    '../shared/board-screens.css',
    './marketplace.css',
  ],
  changeDetection: ChangeDetectionStrategy.OnPush,
})
export class Marketplace implements OnInit {
  private readonly bridge = inject(BridgeService);
  private readonly desktop = inject(DesktopService);
  private readonly router = inject(Router);
  private readonly route = inject(ActivatedRoute);
  private readonly destroyRef = inject(DestroyRef);
  private readonly injector = inject(Injector);
  private readonly cache = inject(MarketplaceCacheService);
  protected readonly auth = inject(AuthService);
  private readonly serverBases = [inject(CLOUD_API_BASE), inject(CLOUD_AUTH_BASE), inject(PAYMENT_SERVICE_BASE)];

  protected readonly categories = CATEGORIES;
  protected readonly sorts = SORTS;
  protected readonly priceFilters = PRICE_FILTERS;
  protected readonly formatPrice = formatPrice;
  protected readonly formatRating = formatRating;
  protected readonly formatDownloads = formatDownloads;
  protected readonly formatDate = formatDate;
  protected readonly categoryLabel = categoryLabel;
  protected readonly connectionLabel = connectionLabel;
  protected readonly stars = [1, 2, 3, 4, 5];

  // ---- frame ----
  readonly activeSection = signal<Section>('browse');
  readonly skillsTab = signal<'browse' | 'requests'>('browse');
  readonly sidebarCollapsed = signal(false);
  readonly mobileNavOpen = signal(false);
  readonly successMsg = signal('');
  readonly errorMsg = signal('');
  private readonly pending = new Map<string, string>();
  private successTimer: ReturnType<typeof setTimeout> | undefined;
  private errorTimer: ReturnType<typeof setTimeout> | undefined;

  // ---- browse ----
  readonly searchQuery = signal('');
  readonly selectedCategory = signal('');
  readonly sortBy = signal<SortId>('popular');
  readonly priceFilter = signal<PriceFilter>('all');
  readonly listings = signal<Listing[]>(searchListings('', '', 'popular'));
  readonly shownListings = computed(() => priceFiltered(this.listings(), this.priceFilter()));
  readonly totalListings = computed(() => this.shownListings().length);
  readonly countText = computed(() => countLabel(this.totalListings()));
  readonly installedSkillIds = signal<ReadonlySet<string>>(new Set());
  readonly purchasedSkillIds = signal<ReadonlySet<string>>(new Set());
  private searchTimer: ReturnType<typeof setTimeout> | undefined;

  // ---- requests ----
  readonly bounties = signal<unknown[]>([]);
  readonly bountiesLoading = signal(false);
  readonly showRequestForm = signal(false);
  readonly requestTitle = signal('');
  readonly requestDesc = signal('');
  readonly requestBudget = signal<number | null>(null);
  readonly requestCategory = signal('');
  readonly requestSkills = signal('');
  readonly requestLevel = signal('');
  readonly requestTimeline = signal('');
  readonly requestPosting = signal(false);

  // ---- detail ----
  readonly selectedListing = signal<Listing | null>(null);
  readonly detailTab = signal<DetailTab>('overview');
  readonly detailLoading = signal(false);
  readonly detailData = signal<DetailData | null>(null);
  readonly reviews = signal<MarketplaceReview[]>([]);
  readonly reviewsLoading = signal(false);
  readonly selectedLicenseTier = signal<LicenseTier>('personal');
  readonly userRating = signal(0);
  readonly hoverRating = signal(0);
  readonly userReviewComment = signal('');
  readonly reviewSubmitting = signal(false);
  readonly purchasingId = signal('');
  readonly installingId = signal('');
  readonly uninstallingId = signal('');
  readonly refundingId = signal('');
  readonly reviewingPurchaseId = signal('');
  private scrollBeforeDetail = 0;

  // ---- library ----
  readonly libraryTab = signal<'installed' | 'published'>('installed');
  readonly purchases = signal<MarketplacePurchase[]>([]);
  readonly myListings = signal<unknown[]>([]);
  /** Why a list did not load, by call key ("purchases" for the library's list); a list shown without one loaded. */
  readonly loadFailures = signal<ReadonlyMap<string, string>>(new Map());

  // ---- publishing ----
  readonly showUploadForm = signal(false);
  readonly uploadName = signal('');
  readonly uploadDesc = signal('');
  readonly uploadCategory = signal('');
  readonly uploadVersion = signal('1.0.0');
  readonly uploadPrice = signal<number | null>(0);
  readonly uploadTags = signal('');
  readonly uploadIconPreview = signal('');
  readonly uploadSourceCode = signal('');
  readonly uploadSourceFileName = signal('');
  readonly uploadSkillJson = signal<Record<string, unknown>>({});
  readonly uploadSkillJsonFileName = signal('');
  readonly uploadSubmitting = signal(false);

  // ---- earnings ----
  readonly stripeBalance = signal<ConnectBalance | null>(null);
  readonly earningsTab = signal<EarningsTab>('overview');
  readonly connectingStripe = signal(false);
  readonly stripeError = signal('');
  readonly developerReviews = signal<unknown[]>([]);

  // ---- profile ----
  readonly profileImage = signal('');
  readonly profileDisplayName = signal('');
  readonly profileBio = signal('');
  readonly profileSkills = signal('');
  readonly profileExperience = signal('');
  readonly profilePortfolioUrl = signal('');
  readonly profileGithubUrl = signal('');
  readonly profileSaving = signal(false);
  readonly profileLoading = signal(false);
  readonly profileSkillList = computed(() => commaList(this.profileSkills()));
  readonly profileBioPreview = computed(() => bioPreview(this.profileBio()));
  readonly profileInitial = computed(() => this.profileDisplayName().charAt(0).toUpperCase() || '?');

  readonly sectionTitle = computed(() => {
    switch (this.activeSection()) {
      case 'browse':
        return 'Marketplace';
      case 'my-skills':
        return this.libraryTab() === 'published' ? 'My Skills' : 'My Library';
      case 'sell-skill':
        return 'Publish a Skill';
      case 'earnings':
        return 'Earnings';
      case 'profile':
        return 'Developer Profile';
      default:
        return 'Marketplace';
    }
  });

  readonly selectedPrice = computed(() => {
    const listing = this.selectedListing();
    return listing ? tierPrice(listing, this.selectedLicenseTier()) : 0;
  });
  readonly selectedOwnership = computed<Ownership>(() => {
    const listing = this.selectedListing();
    return listing ? this.ownershipOf(listing) : 'free';
  });
  readonly mainButton = computed(() => {
    const listing = this.selectedListing();
    if (!listing) return '';
    return mainButtonLabel(listing, this.selectedOwnership(), this.purchasingId() === listing.listing_id, this.selectedLicenseTier());
  });
  readonly docsUrl = computed(() => {
    const url = this.selectedListing()?.docs_url;
    return url && isOpenableServerAddress(url, this.serverBases) ? url : '';
  });

  ngOnInit(): void {
    const section = (this.route.snapshot.data['section'] as Section | undefined) ?? 'browse';
    if (section === 'request-skill') {
      this.activeSection.set('browse');
      this.skillsTab.set('requests');
    } else {
      this.activeSection.set(section);
    }
    this.bridge
      .on('rpc_response')
      .pipe(takeUntilDestroyed(this.destroyRef))
      .subscribe((message) => this.onRpcResponse(message.payload.id, message.payload.error));
    this.destroyRef.onDestroy(() => {
      clearTimeout(this.searchTimer);
      clearTimeout(this.successTimer);
      clearTimeout(this.errorTimer);
    });
    this.loadSection();
    if (section === 'request-skill') this.loadBounties();
  }

  // ---- frame ----------------------------------------------------------------

  private loadSection(): void {
    switch (this.activeSection()) {
      case 'browse':
        this.runSearch();
        void this.loadOwnership();
        break;
      case 'my-purchases':
        this.activeSection.set('my-skills');
        this.libraryTab.set('installed');
        void this.loadPurchases();
        break;
      case 'sell-skill':
        this.send('dev_my_listings', {}, 'my_listings');
        this.send('developer_get_submissions', {}, 'my_submissions');
        break;
      case 'my-skills':
        void this.loadPurchases();
        this.send('dev_my_listings', {}, 'my_listings');
        break;
      case 'profile':
        this.loadProfile();
        break;
      case 'earnings':
        void this.loadEarnings();
        break;
    }
  }

  switchSection(section: Section): void {
    this.mobileNavOpen.set(false);
    void this.router.navigateByUrl(SECTION_PATHS[section]);
  }

  /** Sends a message-id call and remembers its id under `key`; a list it loads is no longer failed. */
  private send<K extends RequestName>(cmd: K, args: RequestArgs<K>, key: string): void {
    this.setLoadFailure(key, '');
    this.pending.set(this.bridge.sendRpc(cmd, args), key);
  }

  /** Why the list of `key` did not load; empty while it has not failed. */
  loadFailure(key: string): string {
    return this.loadFailures().get(key) ?? '';
  }

  private setLoadFailure(key: string, reason: string): void {
    if (this.loadFailure(key) === reason) return;
    this.loadFailures.update((failures) => {
      const next = new Map(failures);
      if (reason) next.set(key, reason);
      else next.delete(key);
      return next;
    });
  }

  /** Only replies to this screen's own calls count; every other screen's reply is ignored. */
  private onRpcResponse(id: string, error: unknown): void {
    const key = this.pending.get(id);
    if (key === undefined) return;
    this.pending.delete(id);
    if (error === undefined || error === null) {
      this.endBusy(key);
      return;
    }
    const text = failureText(error, 'Unknown error');
    const names = RPC_CALL_NAMES[key];
    // A list that did not load says so where it would be; an action that failed says so as the error.
    if (names && 'loads' in names) this.setLoadFailure(key, failureReason(text));
    if (isMissingCommand(text)) {
      this.endBusy(key);
      if (names && 'does' in names) this.showError(actionFailureText(key, text));
      return;
    }
    this.showError(actionFailureText(key, text));
    this.endAllBusy();
  }

  private endBusy(key: string): void {
    switch (key) {
      case 'bounties':
        this.bountiesLoading.set(false);
        break;
      case 'bounty_fund':
        this.requestPosting.set(false);
        break;
      case 'purchase':
        this.purchasingId.set('');
        break;
      case 'refund':
        this.refundingId.set('');
        break;
      case 'submit_skill':
        this.uploadSubmitting.set(false);
        break;
      case 'profile_load':
        this.profileLoading.set(false);
        break;
      case 'profile_save':
        this.profileSaving.set(false);
        break;
    }
  }

  private endAllBusy(): void {
    for (const key of ['bounties', 'bounty_fund', 'purchase', 'refund', 'submit_skill', 'profile_load', 'profile_save']) {
      this.endBusy(key);
    }
    this.installingId.set('');
    this.uninstallingId.set('');
    this.reviewSubmitting.set(false);
    this.connectingStripe.set(false);
  }

  showSuccess(text: string): void {
    clearTimeout(this.successTimer);
    this.successMsg.set(text);
    this.successTimer = setTimeout(() => this.successMsg.set(''), MESSAGE_MS);
  }

  showError(text: string): void {
    clearTimeout(this.errorTimer);
    this.errorMsg.set(text);
    this.errorTimer = setTimeout(() => this.errorMsg.set(''), MESSAGE_MS);
  }

  // ---- browse -----------------------------------------------------------------

  runSearch(): void {
    clearTimeout(this.searchTimer);
    this.listings.set(searchListings(this.searchQuery(), this.selectedCategory(), this.sortBy()));
  }

  onSearchInput(text: string): void {
    this.searchQuery.set(text);
    clearTimeout(this.searchTimer);
    this.searchTimer = setTimeout(() => this.runSearch(), SEARCH_DELAY_MS);
  }

  chooseCategory(id: string): void {
    this.selectedCategory.set(id);
    this.runSearch();
  }

  chooseSort(id: string): void {
    this.sortBy.set(id as SortId);
    this.runSearch();
  }

  async loadOwnership(): Promise<void> {
    try {
      const installed = await this.desktop.invoke('marketplace_get_installed', {});
      this.installedSkillIds.set(new Set((installed.plugins ?? []).map((p) => p.id)));
    } catch {
      // The set stays as it was.
    }
    try {
      const purchased = await this.desktop.invoke('marketplace_purchased', {});
      if ('purchases' in purchased && Array.isArray(purchased.purchases)) {
        this.purchasedSkillIds.set(new Set(purchased.purchases.map((p) => p.listing_id)));
      }
    } catch {
      // The set stays as it was.
    }
  }

  ownershipOf(listing: Listing): Ownership {
    return ownership(listing, this.installedSkillIds(), this.purchasedSkillIds());
  }

  showRequests(): void {
    this.skillsTab.set('requests');
    this.loadBounties();
  }

  private loadBounties(): void {
    if (this.bounties().length > 0) return;
    this.bountiesLoading.set(true);
    this.send('bounty_list', { status: 'open' }, 'bounties');
  }

  postRequest(): void {
    const built = requestArguments({
      title: this.requestTitle(),
      description: this.requestDesc(),
      budget: this.requestBudget(),
      skillsNeeded: this.requestSkills(),
      experienceLevel: this.requestLevel(),
      timeline: this.requestTimeline(),
    });
    if ('error' in built) {
      this.showError(built.error);
      return;
    }
    this.requestPosting.set(true);
    this.send('bounty_fund', built.args, 'bounty_fund');
  }

  // ---- detail -------------------------------------------------------------------

  openListing(listing: Listing, event?: Event): void {
    event?.stopPropagation();
    this.scrollBeforeDetail = window.scrollY;
    this.selectedListing.set({ ...listing });
    this.detailTab.set('overview');
    this.detailData.set(null);
    this.reviews.set([]);
    this.detailLoading.set(true);
    this.selectedLicenseTier.set('personal');
    this.userRating.set(0);
    this.hoverRating.set(0);
    this.userReviewComment.set('');
    this.reviewSubmitting.set(false);
    this.reviewingPurchaseId.set('');
    void this.loadDetail(listing);
    void this.loadReviews(listing.listing_id, false);
    window.scrollTo({ top: 0 });
  }

  private async loadDetail(listing: Listing): Promise<void> {
    try {
      const reply = await this.desktop.invoke('marketplace_listing_detail', { listing_id: listing.listing_id });
      const open = this.selectedListing();
      if (!open || open.listing_id !== listing.listing_id) return;
      if (!('listing' in reply)) return;
      // The cloud names the author and the review count its own way.
      const cloudListing = reply.listing as unknown as Partial<Listing> & { author?: { name?: string }; review_count?: number };
      const merged: Listing = {
        ...open,
        ...cloudListing,
        author_name: cloudListing.author_name ?? cloudListing.author?.name ?? open.author_name,
        rating_count: cloudListing.rating_count ?? cloudListing.review_count ?? open.rating_count,
      };
      this.selectedListing.set(merged);
      const given = reply.developer as unknown as Partial<Developer> | undefined;
      const developer: Developer = given
        ? { ...this.defaultDeveloper(merged), ...given, display_name: given.display_name ?? (given as { name?: string }).name ?? merged.author_name }
        : this.defaultDeveloper(merged);
      this.detailData.set({
        listing: merged,
        developer,
        reviews: reply.reviews ?? [],
        related_skills: (reply.related_skills ?? []) as unknown as Listing[],
      });
      if (reply.reviews?.length) this.reviews.set(reply.reviews);
    } catch {
      // The detail keeps the catalogue's fields.
    } finally {
      this.detailLoading.set(false);
    }
  }

  private defaultDeveloper(listing: Listing): Developer {
    return {
      user_id: 'unknown',
      display_name: listing.author_name,
      bio: '',
      skills: [],
      experience: '',
      portfolio_url: '',
      github_url: '',
      completed_bounties: 0,
      tier: 'community',
    };
  }

  private async loadReviews(listingId: string, showLoading: boolean): Promise<void> {
    if (showLoading) this.reviewsLoading.set(true);
    try {
      const reply = await this.desktop.invoke('marketplace_reviews', { listing_id: listingId });
      if ('reviews' in reply && Array.isArray(reply.reviews) && reply.reviews.length > 0) this.reviews.set(reply.reviews);
    } catch {
      // The list stays as it was.
    } finally {
      this.reviewsLoading.set(false);
    }
  }

  closeListing(): void {
    this.selectedListing.set(null);
    this.detailData.set(null);
    this.reviews.set([]);
    const top = this.scrollBeforeDetail;
    afterNextRender(() => window.scrollTo({ top }), { injector: this.injector });
  }

  showDeveloperProfile(userId: string | undefined): void {
    if (userId) this.send('dev_profile_get', { user_id: userId }, 'dev_profile');
  }

  async submitReview(listingId: string): Promise<void> {
    const rating = this.userRating();
    if (rating === 0 || this.reviewSubmitting()) return;
    this.reviewSubmitting.set(true);
    try {
      const reply = await this.desktop.invoke('marketplace_submit_review', {
        skill_id: listingId,
        listing_id: listingId,
        rating,
        comment: this.userReviewComment().trim(),
      });
      const refused = 'ok' in reply ? null : refusalText(reply);
      if (refused) {
        this.showError(refused);
        return;
      }
      this.showSuccess('Review submitted!');
      this.userReviewComment.set('');
      this.userRating.set(0);
      this.hoverRating.set(0);
      this.reviewingPurchaseId.set('');
      const open = this.selectedListing();
      if (open) await this.loadReviews(open.listing_id, true);
    } catch (err) {
      this.showError(failureText(err, 'Review failed'));
    } finally {
      this.reviewSubmitting.set(false);
    }
  }

  async acquire(listing: Listing, event?: Event): Promise<void> {
    event?.stopPropagation();
    if (this.purchasingId()) return;
    this.purchasingId.set(listing.listing_id);
    if (listing.price_cents > 0) {
      this.send('marketplace_checkout', { listing_id: listing.listing_id, skill_id: listing.listing_id }, 'purchase');
      return;
    }
    try {
      const reply = await this.desktop.invoke('marketplace_purchase', {
        listing_id: listing.listing_id,
        skill_id: listing.listing_id,
        price_cents: listing.price_cents ?? 0,
      });
      this.purchasingId.set('');
      await this.afterInstalled(reply);
    } catch (err) {
      this.purchasingId.set('');
      this.showError(failureText(err, 'Purchase failed'));
    }
  }

  async install(listingId: string, event?: Event): Promise<void> {
    event?.stopPropagation();
    this.installingId.set(listingId);
    try {
      const reply = await this.desktop.invoke('marketplace_install', { skill_id: listingId });
      this.installingId.set('');
      await this.afterInstalled(reply);
    } catch (err) {
      this.installingId.set('');
      this.showError(failureText(err, 'Install failed'));
    }
  }

  /** A reply that installed shows its name and reloads what the user owns; a refusal shows its text. */
  private async afterInstalled(reply: unknown): Promise<void> {
    const answer = reply as { installed?: unknown; name?: unknown; skill_id?: unknown };
    if (answer?.installed !== true) {
      const refused = refusalText(reply);
      if (refused) this.showError(refused);
      return;
    }
    this.showSuccess(`Installed: ${String(answer.name || answer.skill_id || '')}`);
    await Promise.all([this.loadOwnership(), this.loadPurchases()]);
  }

  async uninstall(skillId: string): Promise<void> {
    this.uninstallingId.set(skillId);
    try {
      await this.desktop.invoke('marketplace_uninstall', { skill_id: skillId });
    } catch (err) {
      this.showError(failureText(err, 'Uninstall failed'));
    } finally {
      this.uninstallingId.set('');
    }
  }

  // ---- library -------------------------------------------------------------------

  async loadPurchases(): Promise<void> {
    const kept = this.cache.currentPurchases;
    if (kept.length > 0) this.purchases.set(kept);
    try {
      const reply = await this.desktop.invoke('marketplace_purchased', {});
      const refused = refusalText(reply);
      if (refused !== null && !('purchases' in reply)) {
        this.setLoadFailure('purchases', failureReason(refused));
        return;
      }
      const list = ('purchases' in reply && Array.isArray(reply.purchases) ? reply.purchases : []) as MarketplacePurchase[];
      this.purchases.set(list);
      this.cache.setPurchases(list);
      this.setLoadFailure('purchases', '');
    } catch (err) {
      // The list stays as it was, and says that it is not the cloud's.
      this.setLoadFailure('purchases', failureReason(failureText(err, 'Unknown error')));
    }
  }

  isRefundEligible(purchase: MarketplacePurchase): boolean {
    return refundEligible(purchase);
  }

  requestRefund(purchase: MarketplacePurchase): void {
    if (!window.confirm(`Request a refund of ${formatPrice(purchase.price_cents)} for "${purchase.skill_name}"?`)) return;
    this.refundingId.set(purchase.purchase_id);
    this.send('request_refund', { purchase_id: purchase.purchase_id, reason: 'User requested refund' }, 'refund');
  }

  toggleLibraryReview(purchase: MarketplacePurchase): void {
    if (this.reviewingPurchaseId() === purchase.purchase_id) {
      this.reviewingPurchaseId.set('');
      return;
    }
    this.reviewingPurchaseId.set(purchase.purchase_id);
    this.userRating.set(0);
    this.hoverRating.set(0);
    this.userReviewComment.set('');
    this.reviews.set([]);
    void this.loadReviews(purchase.listing_id, true);
  }

  // ---- publishing ------------------------------------------------------------------

  async pickSource(): Promise<void> {
    const [path] = await this.desktop
      .pickFiles({ title: 'Select Plugin File', filters: [{ name: 'Plugin File', extensions: ['js', 'mjs', 'wasm'] }] })
      .catch(() => [] as string[]);
    if (!path) return;
    const read = await this.desktop.readFile(path);
    if ('error' in read) {
      this.showError('Failed to read source file.');
      return;
    }
    this.uploadSourceCode.set(read.content);
    this.uploadSourceFileName.set(fileNameOf(path, 'entry.js'));
  }

  async pickSkillJson(): Promise<void> {
    const [path] = await this.desktop
      .pickFiles({ title: 'Select skill.json', filters: [{ name: 'JSON', extensions: ['json'] }] })
      .catch(() => [] as string[]);
    if (!path) return;
    const read = await this.desktop.readFile(path);
    try {
      if ('error' in read) throw new Error(read.error);
      const parsed: unknown = read.content.trim() ? JSON.parse(read.content) : {};
      if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) throw new Error('not an object');
      this.uploadSkillJson.set(parsed as Record<string, unknown>);
      this.uploadSkillJsonFileName.set(fileNameOf(path, 'skill.json'));
    } catch {
      this.showError('Failed to read or parse skill.json.');
    }
  }

  onIconChosen(event: Event): void {
    this.readChosenImage(event, iconFileError, (url) => {
      const image = new Image();
      image.onload = () => {
        const wrong = iconSizeError(image.naturalWidth, image.naturalHeight);
        if (wrong) this.showError(wrong);
        else this.uploadIconPreview.set(url);
      };
      image.onerror = () => this.showError('Icon must be a PNG or JPEG image.');
      image.src = url;
    });
  }

  /** Reads the first chosen file as a data URL once `check` passes it; a failed check shows its text. */
  private readChosenImage(event: Event, check: (type: string, size: number) => string | null, use: (url: string) => void): void {
    const input = event.target as HTMLInputElement;
    const file = input.files?.[0];
    input.value = '';
    if (!file) return;
    const failed = check(file.type, file.size);
    if (failed) {
      this.showError(failed);
      return;
    }
    const reader = new FileReader();
    reader.onload = () => use(String(reader.result));
    reader.readAsDataURL(file);
  }

  submitSkill(): void {
    const failed = publishError({
      name: this.uploadName(),
      description: this.uploadDesc(),
      category: this.uploadCategory(),
      version: this.uploadVersion(),
      price: this.uploadPrice(),
      tags: this.uploadTags(),
      sourceCode: this.uploadSourceCode(),
    });
    if (failed) {
      this.showError(failed);
      return;
    }
    this.uploadSubmitting.set(true);
    const args: RequestArgs<'submit_skill'> = {
      skill_id: skillIdFrom(this.uploadName()),
      name: this.uploadName(),
      description: this.uploadDesc(),
      category: this.uploadCategory(),
      icon: 'package',
      version: this.uploadVersion(),
      price_cents: Math.round((this.uploadPrice() ?? 0) * 100),
      tags: commaList(this.uploadTags()),
      source_code: this.uploadSourceCode(),
      skill_json: this.uploadSkillJson(),
    };
    if (this.uploadIconPreview()) args.icon_image = this.uploadIconPreview();
    this.send('submit_skill', args, 'submit_skill');
  }

  // ---- earnings ------------------------------------------------------------------------

  private async loadEarnings(): Promise<void> {
    this.send('dev_dashboard_stats', {}, 'earnings_stats');
    this.send('dev_sales_history', { limit: 50 }, 'earnings_sales');
    this.send('payout_history', {}, 'earnings_payouts');
    this.send('dev_reviews', {}, 'earnings_reviews');
    this.send('dev_my_listings', {}, 'my_listings');
    try {
      this.stripeBalance.set((await this.desktop.invoke('connect_balance', {})) ?? null);
    } catch {
      // Shown without a balance.
    }
  }

  async connectStripe(): Promise<void> {
    this.connectingStripe.set(true);
    this.stripeError.set('');
    try {
      const reply = await this.desktop.invoke('connect_onboard', {});
      this.connectingStripe.set(false);
      const url = reply?.url;
      // Only the cloud's and the payment service's own https pages are opened.
      if (url && isOpenableServerAddress(url, this.serverBases)) void this.desktop.openExternal(url).catch(() => undefined);
      else this.stripeError.set(ONBOARDING_UNAVAILABLE);
    } catch (err) {
      this.connectingStripe.set(false);
      this.stripeError.set(failureText(err, 'Failed to start bank connection.'));
    }
  }

  openDocs(): void {
    const url = this.docsUrl();
    if (url) void this.desktop.openExternal(url).catch(() => undefined);
  }

  // ---- profile -----------------------------------------------------------------------------

  private loadProfile(): void {
    let stored = '';
    try {
      stored = localStorage.getItem(PROFILE_IMAGE_KEY) ?? '';
    } catch {
      stored = '';
    }
    this.profileImage.set(stored);
    const account = this.auth.account();
    const userId = account?.['user_id'];
    if (typeof userId === 'string' && userId) {
      this.profileLoading.set(true);
      this.send('dev_profile_get', { user_id: userId }, 'profile_load');
    } else {
      // The cloud's account record names the user `name`; `display_name` wins where a record has one.
      const name = account?.['display_name'] || account?.['name'] || account?.['email'] || '';
      this.profileDisplayName.set(typeof name === 'string' ? name : '');
    }
  }

  onProfileImageChosen(event: Event): void {
    this.readChosenImage(event, profileImageError, (url) => {
      this.profileImage.set(url);
      this.storeProfileImage();
    });
  }

  private storeProfileImage(): void {
    try {
      if (this.profileImage()) localStorage.setItem(PROFILE_IMAGE_KEY, this.profileImage());
    } catch {
      // A full or unavailable storage keeps the picture for this visit only.
    }
  }

  saveProfile(): void {
    this.profileSaving.set(true);
    this.send(
      'dev_profile_update',
      {
        bio: this.profileBio(),
        skills: commaList(this.profileSkills()),
        experience: this.profileExperience(),
        portfolio_url: this.profilePortfolioUrl(),
        github_url: this.profileGithubUrl(),
      },
      'profile_save',
    );
    this.storeProfileImage();
  }

  // ---- template helpers ------------------------------------------------------------------------

  protected valueOf(event: Event): string {
    return (event.target as HTMLInputElement).value;
  }

  protected numberOf(event: Event): number | null {
    const text = (event.target as HTMLInputElement).value;
    if (text.trim() === '') return null;
    const n = Number(text);
    return Number.isNaN(n) ? null : n;
  }
}
