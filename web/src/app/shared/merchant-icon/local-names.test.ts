import { TestBed } from '@angular/core/testing';

import { DesktopService } from '../../core/native/desktop.service';
import { cleanMerchantName } from './clean-merchant-name';
import { MerchantIconService } from './merchant-icon.service';
import { generateInitials } from './merchant-table.mjs';
import { MerchantProfiles } from './profile-match';

/**
 * Keys of the real manifest whose stems are common words or begin common
 * words, and brands that local names come close to.
 */
const MANIFEST: Record<string, string> = Object.fromEntries(
  [
    'acorns.com', 'blueapron.com', 'calm.com', 'cash.app', 'cava.com', 'chase.com', 'chewy.com', 'crunchyroll.com',
    'dairyqueen.com', 'delta.com', 'farmers.com', 'fool.com', 'freshdirect.com', 'harborfreight.com', 'key.com',
    'loves.com', 'match.com', 'max.com', 'mobil.com', 'norton.com', 'parkmobile.io', 'peets.com', 'ring.com',
    'riteaid.com', 'shell.us', 'ssa.gov', 'statefarm.com', 'tidal.com', 'tractorsupply.com', 'wise.com',
  ].map((key) => [key, key.replace(/[/:.]/g, '_') + '.webp']),
);

/** Ordinary local businesses of every kind, as banks and the sample write them. */
const LOCAL_NAMES = [
  'Northfield Logistics Payroll', 'NORTHFIELD LOGISTICS DIR DEP PPD ID 4410', 'Cedar Valley Clinic Payroll',
  'CEDAR VALLEY CLINIC PAYROLL 0117', 'Daily Grind Coffee', 'DAILY GRIND COFFEE 07', 'Parkside Deli',
  'CORNER BOOKSHOP', 'BLUE HERON BAKERY', 'RIVERSIDE HARDWARE', 'INITECH PAYROLL', 'FRESHWAY MARKET',
  'STATE TAX BOARD', 'MORVANE SECURITY', 'QXZORBLAX WIDGETRY', 'VRUMQUIMBLE PARLOUR', 'Green Bowl Salads',
  'Parcelo Online Shop', 'Corner Crumb Bakery', 'Ridgeway Fuel', 'Cityline Parking', 'Greenbasket Market',
  'Trailhead Outfitters', 'The "Smokehouse" Grill', 'PageTurner Books', 'Lantern Noodle House', 'FreshWay Grocers',
  'Oakline Pizza', 'Maple Falls Hardware', 'Hillcrest Home Goods', 'Sunrise Diner', 'Harbor Taco Co',
  'Riverbend Pet Supply', 'Streamvue', 'Lumenet Fiber', 'Keystone Mutual Auto Insurance', 'IronPeak Fitness',
  'Corvid Mobile', 'ClipJoint Barbers', 'Brightwave Electric', 'Northside Pharmacy', 'Bright Smile Dental',
  'Seaside Inn', 'Coastline Air', 'SQ *RUSTY NAIL TAVERN', 'TST* BLUE DOOR BISTRO 123', 'SQ *MAPLE LEAF CAFE',
  'POS DEBIT WILLOWBROOK DINER', 'POS PURCHASE ACORN ALLEY TOYS 4411', 'GLOBEX CORP DES:PAYROLL ID:88812',
  'UMBRELLA HEALTH DES:SALARY ID:1', 'STARK FABRICATION PAYROLL', 'CITY OF SPRINGFIELD PAYROLL',
  'COUNTY TAX COLLECTOR', 'DEPT OF REVENUE', 'TOWN OF FAIRVIEW UTILITIES', 'OAKDALE DENTAL GROUP',
  'SUNNYVALE FAMILY CLINIC', 'HARMONY PEDIATRICS', 'LAKESIDE CHIROPRACTIC', 'PINECREST URGENT CARE',
  'RIVERVIEW ANIMAL HOSPITAL', 'GOLDEN SPOON CAFE', 'LUCKY DRAGON RESTAURANT', 'TACO LOCO TRUCK',
  'SWEET PEA CREAMERY', 'BEAN THERE COFFEE', 'JAVA JUNCTION', 'HOMETOWN BUTCHER SHOP', 'FARMERS ROW PRODUCE',
  'SMITH & SONS PLUMBING', "BOB'S AUTO REPAIR", 'SPARKLE CAR WASH', 'PRECISION ELECTRIC', 'ALLPRO HVAC SERVICES',
  'CLEAN SWEEP JANITORIAL', 'GREENTHUMB LANDSCAPING', 'SECURE LOCK LOCKSMITH', 'WILDFLOWER FLORIST',
  'SNIP SNIP SALON', 'ZEN DEN YOGA STUDIO', 'VINTAGE VINYL RECORDS', 'SIERRA OUTDOOR SUPPLY',
  'CASCADE SPORTING GOODS', 'MAIN STREET MERCANTILE', 'OLD TOWN ANTIQUES', 'LITTLE SPROUTS DAYCARE',
  'GRACE COMMUNITY CHURCH', 'OAKWOOD APARTMENTS RENT', 'WILLOW CREEK HOA', 'HILLTOP STORAGE UNITS',
  'FIRST NEIGHBORS BANK', 'STARLIGHT CINEMA', 'MOONBEAM ARCADE', 'Ringwald Bakery', 'Cavalier Cleaners',
  'Delta Dental of Ohio', 'Shell Beach Surf Shop', 'Matchbox Hobby', 'Cashmere Boutique', 'Calm Waters Spa',
  'Wise Owl Books', 'Tidalwave Pools', 'Chaseview Apartments', 'Peetsburg Deli', 'Loveseat Upholstery',
  'Maxine Hair Studio', 'Keystone Locksmith', 'Foolproof Tax Prep', 'Blue Ridge Vet', 'Park Avenue Tailors',
];

/** What an analysis made before near misses were left out may hold for some of them. */
const STALE_PROFILES: MerchantProfiles = {
  'PARKSIDE DELI': { domain: 'parkmobile.io', display_name: 'ParkMobile', match_method: 'Fuzzy', match_score: 0.819 },
  'DAILY GRIND COFFEE 07': { domain: 'dairyqueen.com', display_name: 'Dairy Queen', match_method: 'Fuzzy', match_score: 0.759 },
  'NORTHFIELD LOGISTICS PAYROLL': { domain: 'norton.com', display_name: 'Norton', match_score: 0.802 },
  // A real match of another description, which a local name comes close to.
  'BLUE APRON': { domain: 'blueapron.com', display_name: 'Blue Apron', match_method: 'ExactName', match_score: 1 },
};

describe('MerchantIconService with local names', () => {
  beforeEach(() => {
    TestBed.configureTestingModule({ providers: [{ provide: DesktopService, useValue: { invoke: jasmine.createSpy() } }] });
    spyOn(window, 'fetch').and.callFake(() => Promise.resolve(new Response(JSON.stringify(MANIFEST))));
  });

  const ready = async () => {
    const service = TestBed.inject(MerchantIconService);
    await service.init();
    return service;
  };

  it('has a long table of names', () => {
    expect(LOCAL_NAMES.length).toBeGreaterThanOrEqual(100);
  });

  for (const profiles of [undefined, STALE_PROFILES]) {
    it(`shows each local name as itself with its initials${profiles ? ', whatever the profiles hold' : ''}`, async () => {
      const service = await ready();
      for (const text of LOCAL_NAMES) {
        const icon = service.resolveIcon(text, profiles);
        const own = cleanMerchantName(text);
        expect(icon.domain).withContext(text).toBe('');
        expect(icon.iconUrl).withContext(text).toBe('');
        expect(icon.displayName).withContext(text).toBe(own);
        expect(icon.initials).withContext(text).toBe(generateInitials(own).text);
      }
    });
  }

  it('still names the merchants that a description is', async () => {
    const service = await ready();
    const profiles: MerchantProfiles = {
      'BLUE APRON': { domain: 'blueapron.com', display_name: 'Blue Apron', match_score: 1 },
      'DAILY GRIND 07': { domain: 'dailygrind.example', display_name: 'The Daily Grind', match_score: 0.9 },
    };
    const cases: [text: string, name: string, domain: string][] = [
      ['BLUE APRON 888-278-4349 NY', 'Blue Apron', 'blueapron.com'],
      // The key form leaves the store number out; the profile's key has it.
      ['DAILY GRIND', 'The Daily Grind', 'dailygrind.example'],
      ['TIDAL', 'Tidal', 'tidal.com'],
      ['RITE AID', 'Rite Aid', 'riteaid.com'],
      // The first two words joined.
      ['HARBOR FREIGHT TOOLS', 'Harbor Freight Tools', 'harborfreight.com'],
      // Cut short by the bank: most of the stem.
      ['CRUNCHYRO', 'Crunchyro', 'crunchyroll.com'],
    ];
    for (const [text, name, domain] of cases) {
      const icon = service.resolveIcon(text, profiles);
      expect([icon.displayName, icon.domain]).withContext(text).toEqual([name, domain]);
    }
  });
});
