import { Injectable, inject, signal } from '@angular/core';

import { DesktopService } from '../../core/native/desktop.service';
import { capitalizeWords, cleanMerchantName } from './clean-merchant-name';
import { IconManifest, ManifestKey, manifestKeys, matchManifestKey } from './manifest-match';
import { Initials, MERCHANT_PATTERNS, generateInitials } from './merchant-table.mjs';
import { MerchantProfiles, matchProfile } from './profile-match';

export const MERCHANT_ICON_BASE = '/merchant-icons/';
export const MERCHANT_ICON_MANIFEST_URL = '/merchant-icons/manifest.json';
export const DEFAULT_MERCHANT_ICON = '/merchant-icons/default.svg';

/** A display name longer than this is replaced by one made from the domain. */
const LONG_NAME = 25;

/** How a screen shows a merchant or an account's institution. */
export interface ResolvedIcon {
  displayName: string;
  /** The embedded icon's address; empty when none applies. */
  iconUrl: string;
  /** The merchant's web domain; empty when unknown. */
  domain: string;
  /** One or two upper-case characters, "?" for an empty name. */
  initials: string;
  /** The initials disc's colour. */
  color: string;
}

/**
 * Turns a raw merchant, description or institution text into what a finance
 * screen shows: a readable name, the embedded icon when one is known, and
 * initials on a colour for when it is not. Sources, in order: the table of
 * well-known merchants, the analysis's merchant profiles, and the keys of
 * the embedded icons' manifest. Logos from the native look-up are fetched
 * once per domain for the life of the page.
 */
@Injectable({ providedIn: 'root' })
export class MerchantIconService {
  private readonly desktop = inject(DesktopService);

  private manifest: IconManifest = {};
  private keys: ManifestKey[] = [];
  private readonly loaded = signal(false);
  private loading: Promise<void> | undefined;
  private readonly logoCache = new Map<string, string>();
  private readonly pending = new Map<string, Promise<string>>();

  /** True once `init` has finished, whether or not the manifest could be read. */
  readonly manifestReady = this.loaded.asReadonly();
  readonly defaultIcon = DEFAULT_MERCHANT_ICON;

  /**
   * Loads the icon manifest once; later calls share the first load. Never
   * rejects: a missing or unreadable manifest leaves the service without
   * embedded icons (the initials show).
   */
  init(): Promise<void> {
    this.loading ??= this.loadManifest();
    return this.loading;
  }

  private async loadManifest(): Promise<void> {
    try {
      const response = await fetch(MERCHANT_ICON_MANIFEST_URL);
      if (!response.ok) throw new Error(`HTTP ${response.status}`);
      const manifest: unknown = await response.json();
      if (!isManifest(manifest)) throw new Error('not an object of file names');
      this.manifest = manifest;
      this.keys = manifestKeys(manifest);
    } catch (err) {
      console.warn('[MerchantIcons] no icon manifest:', err instanceof Error ? err.message : err);
    } finally {
      this.loaded.set(true);
    }
  }

  /**
   * The display of a merchant text, synchronously. Before the manifest has
   * loaded, the result has no icon address and no domain from the manifest.
   */
  resolveIcon(text: string, profiles?: MerchantProfiles | null): ResolvedIcon {
    const row = MERCHANT_PATTERNS.find(({ pattern }) => pattern.test(text));
    if (row) return this.display(row.name, row.key);

    let displayName = cleanMerchantName(text);
    let domain = '';
    const profile = matchProfile(text, profiles);
    if (profile) {
      domain = profile.domain;
      displayName = profile.displayName ?? displayName;
    }
    if (domain === '' && this.loaded()) domain = matchManifestKey(displayName, this.keys);
    if (domain !== '' && displayName.length > LONG_NAME) {
      const fromDomain = nameFromDomain(domain);
      if (fromDomain.length >= 3) displayName = fromDomain;
    }
    return this.display(displayName, domain);
  }

  private display(displayName: string, domain: string): ResolvedIcon {
    const { text, color } = generateInitials(displayName);
    return { displayName, iconUrl: this.iconUrl(domain), domain, initials: text, color };
  }

  private iconUrl(domain: string): string {
    if (domain === '' || !Object.hasOwn(this.manifest, domain)) return '';
    return MERCHANT_ICON_BASE + this.manifest[domain];
  }

  /** Initials and colour for a name. */
  generateInitials(name: string): Initials {
    return generateInitials(name);
  }

  /**
   * A logo for the domain from the native look-up (a data address), or an
   * empty text when there is none or the look-up failed. Each domain is
   * asked at most once for the life of the page; callers asking while a
   * look-up runs share it.
   */
  fetchLogo(domain: string): Promise<string> {
    if (domain === '') return Promise.resolve('');
    const cached = this.logoCache.get(domain);
    if (cached !== undefined) return Promise.resolve(cached);
    let request = this.pending.get(domain);
    if (!request) {
      request = this.lookUpLogo(domain);
      this.pending.set(domain, request);
    }
    return request;
  }

  private async lookUpLogo(domain: string): Promise<string> {
    let url = '';
    try {
      const answer = await this.desktop.invoke('get_merchant_logo', { domain });
      if (answer.found && answer.url) url = answer.url;
    } catch (err) {
      // No logo is a normal outcome (no logo-service key, no network): the initials show.
      console.warn('[MerchantIcons] get_merchant_logo failed:', err);
    }
    this.logoCache.set(domain, url);
    this.pending.delete(domain);
    return url;
  }
}

function isManifest(value: unknown): value is IconManifest {
  return (
    typeof value === 'object' &&
    value !== null &&
    !Array.isArray(value) &&
    Object.values(value).every((file) => typeof file === 'string')
  );
}

/** "fi.google.com" → "Fi Google", "amazon.com/prime" → "Amazon": a readable name made from a domain. */
function nameFromDomain(domain: string): string {
  const dot = domain.lastIndexOf('.');
  const base = (dot < 0 ? domain : domain.slice(0, dot)).replace(/[/.]/g, ' ').replace(/([a-z])([A-Z])/g, '$1 $2');
  return capitalizeWords(base);
}
