import { MarketplacePurchase } from '../core/native/commands';
import { COMMUNITY_SNAPSHOT } from './community-skills';
import {
  COMMUNITY_LISTINGS,
  Listing,
  PublishForm,
  REQUEST_REQUIRED,
  bioPreview,
  categoryLabel,
  commaList,
  connectionLabel,
  formatDate,
  formatDownloads,
  formatPrice,
  iconFileError,
  iconSizeError,
  actionFailureText,
  failureReason,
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
  shownRpcError,
  skillIdFrom,
  tierPrice,
} from './marketplace-logic';

function listing(fields: Partial<Listing>): Listing {
  return {
    listing_id: 'x',
    name: 'X',
    description: '',
    author_name: '',
    category: '',
    icon: 'package',
    price_cents: 0,
    rating: 0,
    rating_count: 0,
    download_count: 0,
    tags: [],
    version: '',
    ...fields,
  };
}

describe('the community catalogue', () => {
  it('holds 144 skills in download order, 22 of them tagged, as free listings without a category', () => {
    const skills = COMMUNITY_SNAPSHOT.skills;
    expect(skills.length).toBe(144);
    expect(skills[0].slug).toBe('self-improving-agent');
    expect(skills[0].downloads).toBe(244_288);
    expect(skills[143].downloads).toBe(1_263);
    expect(skills.filter((s) => s.tags?.length).length).toBe(22);
    for (let i = 1; i < skills.length; i++) expect(skills[i].downloads).toBeLessThanOrEqual(skills[i - 1].downloads);
    expect(COMMUNITY_LISTINGS.every((l) => l.price_cents === 0 && l.category === '' && l.icon === 'package')).toBeTrue();
  });
});

describe('searchListings', () => {
  const community = [
    listing({ listing_id: 'a', name: 'Alpha', download_count: 10 }),
    listing({ listing_id: 'b', name: 'Beta', description: 'Uses Obsidian notes', download_count: 30 }),
    listing({ listing_id: 'obsidian-c', name: 'Gamma', download_count: 20 }),
    listing({ listing_id: 'd', name: 'Delta', tags: ['OBSIDIAN'], download_count: 5 }),
  ];
  const ids = (list: Listing[]) => list.map((l) => l.listing_id);

  it('matches name, description, id or tag ignoring case, in download order', () => {
    expect(ids(searchListings('  obsidian ', '', 'popular', [], community))).toEqual(['b', 'obsidian-c', 'd']);
    expect(ids(searchListings('alp', '', 'popular', [], community))).toEqual(['a']);
  });

  it('orders by downloads only for "popular"; other sorts keep the catalogue order', () => {
    expect(ids(searchListings('', '', 'popular', [], community))).toEqual(['b', 'obsidian-c', 'a', 'd']);
    for (const sort of ['rating', 'newest', 'price_low', 'price_high'] as const) {
      expect(ids(searchListings('', '', sort, [], community))).toEqual(['a', 'b', 'obsidian-c', 'd']);
    }
  });

  it('keeps listings without a category under any category, and puts featured ones first', () => {
    const featured = [listing({ listing_id: 'f', name: 'Alpha', category: 'finance' }), listing({ listing_id: 'g', name: 'G', category: 'social' })];
    expect(ids(searchListings('', 'finance', 'rating', featured, community))).toEqual(['f', 'b', 'obsidian-c', 'd']);
  });

  it('filters by price', () => {
    const mixed = [listing({ listing_id: 'free' }), listing({ listing_id: 'paid', price_cents: 999 })];
    expect(ids(priceFiltered(mixed, 'all'))).toEqual(['free', 'paid']);
    expect(ids(priceFiltered(mixed, 'free'))).toEqual(['free']);
    expect(ids(priceFiltered(mixed, 'premium'))).toEqual(['paid']);
    expect(priceFiltered(COMMUNITY_LISTINGS, 'premium').length).toBe(0);
  });
});

describe('formats', () => {
  it('writes prices, counts, dates and labels', () => {
    const cases: [string, string][] = [
      [formatPrice(999), '$9.99'],
      [formatPrice(0), '$0.00'],
      [formatDownloads(1_300), '1.3k'],
      [formatDownloads(244_300), '244.3k'],
      [formatDownloads(999), '999'],
      [formatDate(1_700_000_000), '11/14/2023'],
      [formatDate(1_700_000_000_000), '11/14/2023'],
      [formatDate('2026-03-05T12:00:00Z'), '03/05/2026'],
      [formatDate('soon'), 'soon'],
      [categoryLabel('home'), 'Health & Life'],
      [categoryLabel('garden'), 'garden'],
      [connectionLabel('github'), 'GitHub'],
      [connectionLabel('home-depot-pro'), 'Home Depot Pro'],
    ];
    for (const [got, want] of cases) expect(got).toBe(want);
  });
});

describe('ownership and buying', () => {
  it('is installed, purchased, free or paid, also for a featured_ id', () => {
    const installed = new Set(['one']);
    const purchased = new Set(['two']);
    expect(ownership(listing({ listing_id: 'featured_one' }), installed, purchased)).toBe('installed');
    expect(ownership(listing({ listing_id: 'two', price_cents: 500 }), installed, purchased)).toBe('purchased');
    expect(ownership(listing({ listing_id: 'three' }), installed, purchased)).toBe('free');
    expect(ownership(listing({ listing_id: 'four', price_cents: 500 }), installed, purchased)).toBe('paid');
  });

  it('prices the team tier only when the listing has one', () => {
    const teamed = listing({ price_cents: 1900, team_price_cents: 4900 });
    expect(tierPrice(teamed, 'team')).toBe(4900);
    expect(tierPrice(listing({ price_cents: 1900 }), 'team')).toBe(1900);
    expect(mainButtonLabel(teamed, 'paid', false, 'team')).toBe('Buy $49.00');
    expect(mainButtonLabel(teamed, 'paid', true, 'team')).toBe('Processing...');
    expect(mainButtonLabel(listing({}), 'free', false, 'personal')).toBe('Get for Free');
    expect(mainButtonLabel(listing({}), 'purchased', false, 'personal')).toBe('Install');
  });

  it('offers a refund only for a paid, unrefunded purchase inside its window', () => {
    const now = new Date('2026-03-10T12:00:00Z');
    const base: MarketplacePurchase = {
      purchase_id: 'p',
      listing_id: 'l',
      skill_name: 'S',
      price_cents: 499,
      purchased_at: '2026-03-09T00:00:00Z',
      status: 'completed',
      installed: true,
      refund_eligible_until: '2026-03-11T00:00:00Z',
    };
    expect(refundEligible(base, now)).toBeTrue();
    expect(refundEligible({ ...base, price_cents: 0 }, now)).toBeFalse();
    expect(refundEligible({ ...base, refund_eligible_until: '2026-03-09T12:00:00Z' }, now)).toBeFalse();
    expect(refundEligible({ ...base, status: 'refunded' }, now)).toBeFalse();
    expect(refundEligible({ ...base, refund_eligible_until: 'later' }, now)).toBeFalse();
  });
});

describe('replies', () => {
  it('tells a missing command from an outage and from other errors', () => {
    expect(isMissingCommand('Command bounty_list not found')).toBeTrue();
    expect(isMissingCommand('command SUBMIT_SKILL NOT FOUND')).toBeTrue();
    expect(isMissingCommand('Listing not found')).toBeFalse();
    const unavailable = 'Marketplace is temporarily unavailable. Please try again later.';
    for (const text of ['HTTP 503', 'status 502', 'Internal Server Error']) expect(shownRpcError(text)).toBe(unavailable);
    expect(shownRpcError('Not logged in — please sign in first.')).toBe('Not logged in — please sign in first.');
  });

  it('reads a refusal body', () => {
    expect(refusalText({ code: 'PURCHASE_REQUIRED', message: 'Buy it first.' })).toBe('PURCHASE_REQUIRED: Buy it first.');
    expect(refusalText({ detail: 'Nope' })).toBe('Nope');
    expect(refusalText({ installed: true, name: 'S' })).toBeNull();
  });

  it('opens only https addresses on the configured hosts', () => {
    const bases = ['https://api.wexo.app', 'https://connect.stripe.com'];
    const cases: [unknown, boolean][] = [
      ['https://connect.stripe.com/setup/e/acct_1', true],
      ['https://API.wexo.app/docs', true],
      ['http://connect.stripe.com/setup', false],
      ['https://connect.stripe.com.evil.example/setup', false],
      ['https://evil.example/?u=https://connect.stripe.com', false],
      ['javascript:alert(1)', false],
      ['file:///etc/passwd', false],
      ['not a url', false],
      [undefined, false],
    ];
    for (const [url, allowed] of cases) expect(isOpenableServerAddress(url, bases)).withContext(String(url)).toBe(allowed);
  });
});

describe('forms', () => {
  const request = { title: 'T', description: 'D', budget: 50, skillsNeeded: '', experienceLevel: '', timeline: '' };

  it('checks a skill request and appends its extras to the description', () => {
    expect(requestArguments({ ...request, budget: 0 })).toEqual({ error: REQUEST_REQUIRED });
    expect(requestArguments({ ...request, title: '' })).toEqual({ error: REQUEST_REQUIRED });
    expect(requestArguments({ ...request, budget: 12.345 })).toEqual({ args: { title: 'T', description: 'D', reward_cents: 1235 } });
    expect(requestArguments({ ...request, skillsNeeded: 'Python', timeline: '1-2 weeks' })).toEqual({
      args: { title: 'T', description: 'D\n\n[skills_needed: Python]\n[timeline: 1-2 weeks]', reward_cents: 5000 },
    });
  });

  it('derives the skill id from the name', () => {
    expect(skillIdFrom('  My Cool Skill!! Pro  ')).toBe('my_cool_skill_pro');
    expect(skillIdFrom('!!!')).toBe('skill');
    expect(skillIdFrom('a'.repeat(60)).length).toBe(50);
  });

  it('checks the publishing form in order', () => {
    const form: PublishForm = { name: 'N', description: 'D', category: 'finance', version: '1.0.0', price: 0, tags: 'a', sourceCode: 'x' };
    const cases: [Partial<PublishForm>, string | null][] = [
      [{}, null],
      [{ name: '  ' }, 'Skill name is required.'],
      [{ description: '' }, 'Description is required.'],
      [{ category: '' }, 'Category is required.'],
      [{ version: ' ' }, 'Version is required.'],
      [{ price: null }, 'Price is required. Enter 0 for free.'],
      [{ price: 5 }, 'Paid skills must be priced at $9.99 or more. Set price to 0 to offer for free.'],
      [{ price: 9.99 }, null],
      [{ tags: ' , ,' }, 'At least one tag is required.'],
      [{ sourceCode: '' }, 'Source code file is required.'],
    ];
    for (const [change, message] of cases) expect(publishError({ ...form, ...change })).withContext(JSON.stringify(change)).toBe(message);
    expect(commaList(' , , automation')).toEqual(['automation']);
  });

  it('checks icons and profile pictures', () => {
    expect(iconFileError('image/gif', 10)).toBe('Icon must be a PNG or JPEG image.');
    expect(iconFileError('image/png', 600 * 1024)).toBe('Icon file must be under 512 KB.');
    expect(iconFileError('image/jpeg', 524_288)).toBeNull();
    expect(iconSizeError(256, 256)).toBe('Icon must be exactly 128 x 128 pixels (yours is 256 x 256).');
    expect(iconSizeError(128, 128)).toBeNull();
    expect(profileImageError('image/gif', 10)).toBe('Profile image must be PNG, JPEG, or WebP.');
    expect(profileImageError('image/webp', 2 * 1024 * 1024)).toBe('Profile image must be under 1 MB.');
    expect(profileImageError('image/webp', 1000)).toBeNull();
    expect(bioPreview('b'.repeat(200))).toBe(`${'b'.repeat(120)}...`);
    expect(bioPreview('short')).toBe('short');
  });

  describe('failures of the message-id calls', () => {
    const cases = [
      { name: 'a missing handler', key: 'submit_skill', text: 'Command submit_skill not found', reason: 'Not available in this version of Wexo.', shown: 'Submitting the skill failed: Not available in this version of Wexo.' },
      { name: 'an outage of the cloud', key: 'refund', text: 'HTTP 503 from cloud', reason: 'Marketplace is temporarily unavailable. Please try again later.', shown: 'The refund request failed: Marketplace is temporarily unavailable. Please try again later.' },
      { name: 'a refusal', key: 'bounty_fund', text: 'Not logged in — please sign in first.', reason: 'Not logged in — please sign in first.', shown: 'Posting the request failed: Not logged in — please sign in first.' },
      { name: 'a call the table does not name', key: 'dev_profile', text: 'Listing not found', reason: 'Listing not found', shown: 'Listing not found' },
      { name: 'a load', key: 'earnings_sales', text: 'Command dev_sales_history not found', reason: 'Not available in this version of Wexo.', shown: 'Not available in this version of Wexo.' },
    ];
    for (const c of cases) {
      it(`names ${c.name}`, () => {
        expect(failureReason(c.text)).toBe(c.reason);
        expect(actionFailureText(c.key, c.text)).toBe(c.shown);
      });
    }
  });
});
