import { TestBed } from '@angular/core/testing';

import { DesktopService } from '../../core/native/desktop.service';
import { MERCHANT_ICON_MANIFEST_URL, MerchantIconService, ResolvedIcon } from './merchant-icon.service';
import { MerchantProfiles } from './profile-match';

/** A small manifest in the real file's format; the order of keys is the order of the look-up. */
const MANIFEST = {
  'amazon.com': 'amazon_com.webp',
  'amazon.com/prime': 'prime_amazon_com.webp',
  'bankofamerica.com': 'bankofamerica_com.webp',
  'bluebottlecoffee.com': 'bluebottlecoffee_com.webp',
  'chase.com': 'chase_com.webp',
  'chewy.com': 'chewy_com.webp',
  'gapkids.com': 'gapkids_com.webp',
  'google.com': 'google_com.webp',
  'netflix.com': 'netflix_com.webp',
  'shell.com': 'shell_com.webp',
  'wellsfargo.com': 'wellsfargo_com.webp',
};

/** Lets every pending promise run. */
async function settle(): Promise<void> {
  for (let i = 0; i < 20; i++) await Promise.resolve();
}

/** A native answer that the test gives when it chooses. */
class Deferred<T> {
  resolve: (value: T) => void = () => undefined;
  reject: (reason: unknown) => void = () => undefined;
  readonly promise = new Promise<T>((resolve, reject) => {
    this.resolve = resolve;
    this.reject = reject;
  });
}

describe('MerchantIconService', () => {
  let invoke: jasmine.Spy;
  let fetchSpy: jasmine.Spy;

  beforeEach(() => {
    invoke = jasmine.createSpy('invoke').and.callFake((cmd: string) => Promise.reject(`Command ${cmd} not found`));
    TestBed.configureTestingModule({ providers: [{ provide: DesktopService, useValue: { invoke } }] });
    fetchSpy = spyOn(window, 'fetch').and.callFake(() => Promise.resolve(new Response(JSON.stringify(MANIFEST))));
    spyOn(console, 'warn');
  });

  const create = () => TestBed.inject(MerchantIconService);
  const ready = async () => {
    const service = create();
    await service.init();
    return service;
  };

  type Resolution = [text: string, name: string, domain: string];
  /** One test per case: the name and domain it resolves to, with the manifest's icon for the domain. */
  const itResolves = (cases: Resolution[], profiles?: MerchantProfiles) => {
    for (const [text, name, domain] of cases) {
      it(`resolves ${JSON.stringify(text)} to ${JSON.stringify(name)} at ${JSON.stringify(domain)}`, async () => {
        const icon = (await ready()).resolveIcon(text, profiles);
        expect(icon.displayName).toBe(name);
        expect(icon.domain).toBe(domain);
        const file = Object.entries(MANIFEST).find(([key]) => key === domain)?.[1];
        expect(icon.iconUrl).toBe(file ? `/merchant-icons/${file}` : '');
      });
    }
  };

  describe('the table of well-known merchants', () => {
    // One description per row, in the table's order; the expected row's key is the domain.
    itResolves([
      ['5/3 MORTGAGE PAYMENT', 'Fifth Third Bank', '53.com'],
      ['AMAZON MKTPL*2K4', 'Amazon', 'amazon.com'],
      ['Amazon Prime*1A2B3', 'Amazon Prime', 'amazon.com/prime'],
      ['AMAZON.COM*MK1 SEATTLE', 'Amazon', 'amazon.com'],
      ['GOOGLE *FI 1234', 'Google Fi', 'fi.google.com'],
      ['GOOGLE *STORAGE', 'Google One', 'one.google.com'],
      ['GOOGLE*CLOUD ABC', 'Google Cloud', 'cloud.google.com'],
      ['GOOGLE *YOUTUBE', 'Google', 'google.com'],
      ['COSTCO.COM ORDER', 'Costco', 'costco.com'],
      ['WWW COSTCO', 'Costco', 'costco.com'],
      ['COSTCO WHSE #0123', 'Costco', 'costco.com'],
      ['HOMEDEPOT.COM', 'Home Depot', 'homedepot.com'],
      ['THE HOME DEPOT #123', 'Home Depot', 'homedepot.com'],
      ['WALMART SUPERCENTER', 'Walmart', 'walmart.com'],
      ['TARGET 00012345', 'Target', 'target.com'],
      ['NETFLIX.COM', 'Netflix', 'netflix.com'],
      ['SPOTIFY USA', 'Spotify', 'spotify.com'],
      ['APPLE.COM/BILL', 'Apple', 'apple.com'],
      ['APPLE BILL 866-712', 'Apple', 'apple.com'],
      ['HULU 877-8244858', 'Hulu', 'hulu.com'],
      ['DISNEY PLUS', 'Disney+', 'disneyplus.com'],
      ['DISNEY+ MONTHLY', 'Disney+', 'disneyplus.com'],
      ['UBER EATS', 'Uber Eats', 'ubereats.com'],
      ['UBER *TRIP', 'Uber', 'uber.com'],
      ['DOORDASH*CHIPOTLE', 'DoorDash', 'doordash.com'],
      ['GRUBHUB*ORDER', 'Grubhub', 'grubhub.com'],
      ['STARBUCKS STORE 123', 'Starbucks', 'starbucks.com'],
      ['VENMO PAYMENT', 'Venmo', 'venmo.com'],
      ['PAYPAL *STEAM', 'PayPal', 'paypal.com'],
      ['ZELLE TO JOHN', 'Zelle', 'zellepay.com'],
      ['CHICK-FIL-A #01234', 'Chick-fil-A', 'chick-fil-a.com'],
      ['CHICKFILA 0123', 'Chick-fil-A', 'chick-fil-a.com'],
      ['MCDONALDS F1234', "McDonald's", 'mcdonalds.com'],
      ["MCDONALD'S 123", "McDonald's", 'mcdonalds.com'],
      ['SUBWAY 00123', 'Subway', 'subway.com'],
      ['CHIPOTLE 0456', 'Chipotle', 'chipotle.com'],
      ['WHOLE FOODS MKT', 'Whole Foods', 'wholefoodsmarket.com'],
      ['TRADER JOE S #123', "Trader Joe's", 'traderjoes.com'],
      ['KROGER #456', 'Kroger', 'kroger.com'],
      ['CVS/PHARMACY #1234', 'CVS', 'cvs.com'],
      ['WALGREENS #1234', 'Walgreens', 'walgreens.com'],
      ['LOWES #01234', "Lowe's", 'lowes.com'],
      ["LOWE'S HOME", "Lowe's", 'lowes.com'],
      ['BEST BUY 00012', 'Best Buy', 'bestbuy.com'],
      ['FIDELITY INVESTMENTS', 'Fidelity', 'fidelity.com'],
      ['VANGUARD BUY', 'Vanguard', 'vanguard.com'],
      ['COMCAST CABLE', 'Xfinity', 'xfinity.com'],
      ['XFINITY MOBILE', 'Xfinity', 'xfinity.com'],
      ['ATT*BILL PAYMENT', 'AT&T', 'att.com'],
      ['AT&T WIRELESS', 'AT&T', 'att.com'],
      ['T-MOBILE AUTOPAY', 'T-Mobile', 't-mobile.com'],
      ['TMOBILE*POSTPAID', 'T-Mobile', 't-mobile.com'],
      ['VERIZON WIRELESS', 'Verizon', 'verizon.com'],
      ['STATE FARM INSURANCE', 'State Farm', 'statefarm.com'],
      ['GEICO *AUTO', 'GEICO', 'geico.com'],
      ['PROGRESSIVE INS', 'Progressive', 'progressive.com'],
      ['ALLSTATE INS', 'Allstate', 'allstate.com'],
      ['TJMAXX #0123', 'TJ Maxx', 'tjmaxx.com'],
      ['TJ MAXX 456', 'TJ Maxx', 'tjmaxx.com'],
      ['GLOBAL-E* SHOP', 'Global-e', ''],
      ['GLOBALE UK', 'Global-e', ''],
    ]);

    it('does not take a word that only begins like a merchant', async () => {
      const service = await ready();
      for (const text of ['TARGETED ADS LLC', 'UBERTI ARMS', 'SUBWAYS CAFE', 'PROGRESSIVES CLUB', 'CVSX']) {
        expect(service.resolveIcon(text).domain).withContext(text).toBe('');
      }
    });

    it('resolves a known merchant before the manifest is loaded, with its icon only after', async () => {
      const service = create();
      const early = service.resolveIcon('AMAZON MKTPL*2K4');
      expect(early).toEqual(jasmine.objectContaining({ displayName: 'Amazon', domain: 'amazon.com', iconUrl: '' }));
      await service.init();
      expect(service.resolveIcon('AMAZON MKTPL*2K4').iconUrl).toBe('/merchant-icons/amazon_com.webp');
      expect(service.resolveIcon('AMAZON PRIME*X1').iconUrl).toBe('/merchant-icons/prime_amazon_com.webp');
    });

    it('gives no icon to a row whose key the manifest lacks', async () => {
      const icon = (await ready()).resolveIcon('GOOGLE *FI 1234');
      expect(icon).toEqual({ displayName: 'Google Fi', iconUrl: '', domain: 'fi.google.com', initials: 'GF', color: jasmine.any(String) });
    });
  });

  describe('the manifest look-up', () => {
    itResolves([
      // The cleaned name equals a key's stem.
      ['CHASE', 'Chase', 'chase.com'],
      ['WELLS FARGO', 'Wells Fargo', 'wellsfargo.com'],
      ['Bank of America', 'Bank of America', 'bankofamerica.com'],
      // A stem begins with a name of five letters or more that is at least 0.6 of it.
      ['Bluebottle', 'Bluebottle', 'bluebottlecoffee.com'],
      // The first two words joined.
      ['Gap4 Kids Store', 'Gap4 Kids Store', 'gapkids.com'],
    ]);

    const misses = [
      // Too short a part of the stem (6 of 16).
      'Bluebo',
      // Two words that join to no stem, and a first word of under four letters.
      'Gap Store',
      'Local Plumber',
      // A name that only begins with a stem, or whose first word alone is one.
      'CHEWY.COM ORDER 123456',
      'Chewbacca Toys',
      'Shell Beach Cafe',
    ];
    for (const text of misses) {
      it(`finds nothing for ${JSON.stringify(text)}`, async () => {
        const icon = (await ready()).resolveIcon(text);
        expect(icon.domain).toBe('');
        expect(icon.iconUrl).toBe('');
      });
    }

    it('is skipped until the manifest is loaded', async () => {
      const service = create();
      expect(service.resolveIcon('CHASE').domain).toBe('');
      await service.init();
      expect(service.resolveIcon('CHASE').domain).toBe('chase.com');
    });
  });

  describe('the merchant profiles', () => {
    const profiles: MerchantProfiles = {
      'SHELL OIL': { display_name: 'Shell Oil Co' },
      SHELL: { domain: 'shell.com' },
      'PEETS COFFEE': { domain: 'peets.com', display_name: "Peet's Coffee" },
      'BLUE BOTTLE COFFEE': { domain: 'bluebottlecoffee.com', display_name: 'Blue Bottle' },
      'chase card': { domain: 'chase.com', display_name: 'Chase Card' },
      'WELLS FARGO': { domain: 'wf.example' },
    };
    itResolves(
        [
        // The exact key form, with its display name; a longer description is no prefix of a key.
        ['BLUE BOTTLE COFFEE #12', 'Blue Bottle', 'bluebottlecoffee.com'],
        ['SQ *BLUE BOTTLE COFFEE 12345', 'Sq Bottle Coffee', ''],
        // The exact key has no domain: the first entry that is a whole-word prefix, without a display name.
        ['SHELL OIL 57410', 'Shell Oil', 'shell.com'],
        // A text that is an entry key without its last words is not that merchant.
        ['PEETS', 'Peets', ''],
        // Entry keys are compared in capitals.
        ['CHASE CARD', 'Chase Card', 'chase.com'],
        // A profile wins over the manifest, which has "wellsfargo.com".
        ['WELLS FARGO', 'Wells Fargo', 'wf.example'],
      ],
      profiles,
    );

    it('takes a profile domain without an icon and shows its initials', async () => {
      const icon = (await ready()).resolveIcon('PEETS COFFEE', profiles);
      expect(icon).toEqual({ displayName: "Peet's Coffee", iconUrl: '', domain: 'peets.com', initials: 'PC', color: jasmine.any(String) });
    });

    it('uses the manifest when the profiles are empty or missing', async () => {
      const service = await ready();
      expect(service.resolveIcon('CHASE', {}).domain).toBe('chase.com');
      expect(service.resolveIcon('CHASE', null).domain).toBe('chase.com');
    });
  });

  describe('long names', () => {
    const longName = 'THE VERY LONG MERCHANT NAME OF PLACE';
    const cases: [domain: string, name: string][] = [
      ['longplace.com', 'Longplace'],
      ['blue.bottle.coffee.com', 'Blue Bottle Coffee'],
      ['AcmeWidgets.com', 'Acme Widgets'],
      ['shop.com/outlet', 'Shop'],
      // Too short to stand in for the long name.
      ['ab.com', 'The Very Long Merchant Name Of Place'],
    ];
    for (const [domain, name] of cases) {
      it(`names a long description from ${domain}`, async () => {
        const profiles = { [longName]: { domain } };
        expect((await ready()).resolveIcon(longName, profiles).displayName).toBe(name);
      });
    }

    it('keeps a long name without a domain', async () => {
      expect((await ready()).resolveIcon(longName).displayName).toBe('The Very Long Merchant Name Of Place');
    });
  });

  describe('the initials fall-back', () => {
    it('resolves an unknown merchant to its cleaned name and initials', async () => {
      const icon: ResolvedIcon = (await ready()).resolveIcon('SQ *BLUE BOTTLE COFFEE 12345 CA');
      expect(icon).toEqual({ displayName: 'Sq Bottle Coffee', iconUrl: '', domain: '', initials: 'SB', color: '#06b6d4' });
    });

    it('keeps a description that cleans down to nothing', async () => {
      const icon = (await ready()).resolveIcon('12345');
      expect(icon.displayName).toBe('12345');
      expect(icon.initials).toBe('12');
    });

    it('gives "?" for an empty text and one letter for a one-letter name', async () => {
      const service = await ready();
      expect(service.resolveIcon('').initials).toBe('?');
      expect(service.resolveIcon('q').initials).toBe('Q');
    });
  });

  describe('init', () => {
    it('loads the manifest once, from the page files, and is ready after', async () => {
      const service = create();
      expect(service.manifestReady()).toBeFalse();
      await Promise.all([service.init(), service.init()]);
      await service.init();
      expect(service.manifestReady()).toBeTrue();
      expect(fetchSpy).toHaveBeenCalledOnceWith(MERCHANT_ICON_MANIFEST_URL);
    });

    const failures: [what: string, answer: () => Promise<Response>][] = [
      ['a missing file', () => Promise.resolve(new Response('not found', { status: 404 }))],
      ['bad JSON', () => Promise.resolve(new Response('{"amazon.com": '))],
      ['a list', () => Promise.resolve(new Response('["amazon_com.webp"]'))],
      ['a value that is no file name', () => Promise.resolve(new Response('{"amazon.com": 3}'))],
      ['a failed request', () => Promise.reject(new TypeError('Failed to fetch'))],
    ];
    for (const [what, answer] of failures) {
      it(`runs without icons after ${what}`, async () => {
        fetchSpy.and.callFake(answer);
        const service = create();
        await expectAsync(service.init()).toBeResolved();
        expect(service.manifestReady()).toBeTrue();
        expect(service.resolveIcon('AMAZON MKTPL*2K4').iconUrl).toBe('');
        expect(service.resolveIcon('CHASE').domain).toBe('');
      });
    }
  });

  describe('fetchLogo', () => {
    it('asks the native look-up once per domain, sharing a request in flight', async () => {
      const answer = new Deferred<unknown>();
      invoke.and.returnValue(answer.promise);
      const service = create();
      const first = service.fetchLogo('chase.com');
      const second = service.fetchLogo('chase.com');
      answer.resolve({ found: true, url: 'data:image/png;base64,AAAA' });
      expect(await first).toBe('data:image/png;base64,AAAA');
      expect(await second).toBe('data:image/png;base64,AAAA');
      expect(await service.fetchLogo('chase.com')).toBe('data:image/png;base64,AAAA');
      expect(invoke).toHaveBeenCalledOnceWith('get_merchant_logo', { domain: 'chase.com' });
    });

    const empties: [what: string, answer: () => Promise<unknown>][] = [
      ['no logo', () => Promise.resolve({ found: false })],
      ['an empty address', () => Promise.resolve({ found: true, url: '' })],
      ['a malformed answer', () => Promise.resolve(null)],
      ['a refusal', () => Promise.reject('Command get_merchant_logo not found')],
    ];
    for (const [what, answer] of empties) {
      it(`gives an empty text for ${what}, and does not ask again`, async () => {
        invoke.and.callFake(answer);
        const service = create();
        expect(await service.fetchLogo('example.com')).toBe('');
        await settle();
        expect(await service.fetchLogo('example.com')).toBe('');
        expect(invoke).toHaveBeenCalledTimes(1);
      });
    }

    it('gives an empty text for an empty domain without asking', async () => {
      expect(await create().fetchLogo('')).toBe('');
      expect(invoke).not.toHaveBeenCalled();
    });

    it('names the default icon', () => {
      expect(create().defaultIcon).toBe('/merchant-icons/default.svg');
    });
  });
});
