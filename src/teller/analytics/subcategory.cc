/*
 * Labels a transaction by scanning one fixed table, built on first use and only read afterwards.
 * The category picks an entry by exact name, and the entry's groups are then tried in order
 * against the lower-cased description and counterparty, so the position of a group in the table
 * decides between several that match. The labels view string literals, so a result outlives the
 * texts it was found from.
 */
#include "teller/analytics/subcategory.h"

#include <string>
#include <vector>

#include "common/text.h"

namespace wexo::teller::analytics {
namespace {

// The keywords are alternatives: one hit in either text is enough for the label. Their order
// inside a group has no effect on the result.
struct Group {
  std::vector<Keyword> keywords;
  std::string_view label;
};

// `otherwise` is reached only after every group has failed, so a category listed in the table
// always yields some label.
struct CategoryRules {
  std::string_view category;
  std::vector<Group> groups;  // tried in order
  std::string_view otherwise;
};

// Keywords must be written in lower case, because they are compared with lower-cased text without
// further folding. Group order is part of the result: under "Transportation", "METRO PARKING" is
// "Parking", since that group stands before the one with "metro". The same keyword may serve two
// categories, as "subway" does for "Fast Food" and "Public Transit", because only one category's
// groups are searched.
const std::vector<CategoryRules>& subcategory_rules() {
  // A function-local static is initialised once even when several threads make the first call. The
  // table stays const afterwards, so they can read it without a lock.
  static const std::vector<CategoryRules> rules = {
      {"Income",
       {{{"payroll", "direct dep", "salary", "wages"}, "Payroll"},
        {{"interest earned", "interest payment", "apy"}, "Interest"},
        {{"dividend"}, "Dividends"},
        {{"tax refund", "irs treas"}, "Tax Refund"},
        {{"freelance", "consulting", "1099", "invoice"}, "Freelance"}},
       "Other Income"},
      {"Travel",
       {{{"delta ", "united", "american air", "southwest", "jetblue", "airline", "flight"}, "Flights"},
        {{"hotel", "marriott", "hilton", "airbnb"}, "Lodging"},
        {{"hertz", "enterprise", "rental car"}, "Car Rental"}},
       "Travel Other"},
      {"Housing",
       {{{"mortgage"}, "Mortgage"},
        {{"rent ", "rental payment"}, "Rent"},
        {{"hoa "}, "HOA"},
        {{"property tax"}, "Property Tax"}},
       "Housing Other"},
      {"Shopping",
       {{{"amazon", "amzn", "ebay", "etsy", "wayfair"}, "Online Shopping"},
        {{"clothing", "macy", "nordstrom", "nike ", "adidas", "gap ", "old navy", "marshalls", "tj maxx", "h&m",
          "zara"},
         "Clothing & Apparel"},
        {{"best buy", "electronics", "apple store", "apple.com"}, "Electronics"},
        {{"home depot", "lowes", "lowe's", "ikea", "ace hardware"}, "Home Improvement"},
        {{"petsmart", "petco", "chewy"}, "Pet Supplies"}},
       "General Shopping"},
      {"Groceries",
       {{{"costco", "sam's club", "bj's"}, "Wholesale Club"},
        {{"whole foods", "trader joe", "sprouts", "organic"}, "Specialty Grocery"}},
       "General Grocery"},
      {"Insurance",
       {{{"auto ", "car "}, "Auto Insurance"},
        {{"health", "medical", "dental"}, "Health Insurance"},
        {{"home", "renter", "property"}, "Home Insurance"},
        {{"life "}, "Life Insurance"}},
       "Insurance Other"},
      {"Investments",
       {{{"401k", "retirement", "ira "}, "Retirement"},
        {{"robinhood", "coinbase", "crypto"}, "Brokerage"}},
       "Investment"},
      {"Food & Dining",
       {{{"doordash", "uber eat", "grubhub", "postmates", "seamless", "instacart"}, "Delivery"},
        {{"starbucks", "dunkin", "dutch bros", "coffee", "cafe ", "peet"}, "Coffee & Tea"},
        {{"mcdonald", "taco bell", "burger king", "wendy", "chick-fil", "popeye", "five guys", "panda express",
          "chipotle", "subway"},
         "Fast Food"},
        {{"restaurant", "steakhouse", "sushi", "grill", "bistro", "diner", "applebee", "olive garden", "ihop",
          "waffle house", "panera"},
         "Restaurants"},
        {{"bar ", "brewery", "tavern", "pub ", "wine", "liquor"}, "Bars & Alcohol"}},
       "Dining Other"},
      {"Entertainment",
       {{{"netflix", "hulu", "disney", "hbo", "apple tv", "paramount", "youtube premium", "peacock", "crunchyroll"},
         "Streaming Video"},
        {{"spotify", "apple music", "tidal", "pandora"}, "Streaming Music"},
        {{"steam", "playstation", "xbox", "nintendo", "epic games"}, "Gaming"},
        {{"ticketmaster", "stubhub", "fandango", "movie", "cinema", "amc "}, "Events & Movies"}},
       "Entertainment Other"},
      {"Transportation",
       {{{"uber ", "lyft"}, "Rideshare"},
        {{"shell ", "chevron", "exxon", "bp ", "sunoco", "mobil", "speedway", "circle k", "valero", "arco ", "fuel",
          "gas "},
         "Gas & Fuel"},
        {{"parking", "meter"}, "Parking"},
        {{"toll ", "e-zpass", "ezpass", "fastrak"}, "Tolls"},
        {{"transit", "metro", "subway", "bus "}, "Public Transit"}},
       "Transportation Other"},
      {"Health & Medical",
       {{{"pharmacy", "cvs ", "walgreens", "rite aid"}, "Pharmacy"},
        {{"dental", "dentist"}, "Dental"},
        {{"doctor", "clinic", "medical", "hospital", "kaiser"}, "Medical"}},
       "Health Other"},
      {"Transfers & Fees",
       {{{"zelle", "venmo", "paypal", "cashapp"}, "P2P Transfer"},
        {{"bank fee", "service fee", "overdraft", word("nsf")}, "Bank Fees"},
        {{word("atm")}, "ATM"}},
       "Transfer"},
      {"Utilities & Phone",
       {{{"at&t", "verizon", "t-mobile", "tmobile", "phone", "wireless"}, "Phone"},
        {{"xfinity", "comcast", "spectrum", "internet", "broadband"}, "Internet"},
        {{"electric", "pg&e", "duke energy", "dominion energy", "power"}, "Electric"},
        {{"water bill", "water utility", "sewer"}, "Water"},
        {{"gas bill", "natural gas"}, "Gas"}},
       "Utilities Other"},
      {"Software & Subscriptions",
       {{{"adobe", "figma", "canva"}, "Creative Tools"},
        {{"github", "cloudflare", "aws ", "heroku", "digitalocean"}, "Developer Tools"},
        {{"microsoft", "msft", "google one", "icloud", "apple one", "dropbox"}, "Productivity"},
        {{"chatgpt", "openai", "claude"}, "AI Services"}},
       "Software Other"},
  };
  return rules;
}

// A plain keyword matches anywhere, also inside a longer word, and its blanks count: "delta " is
// found in "delta air" but not in a text that ends in "delta".
bool found_in(std::string_view text, const Keyword& keyword) {
  return keyword.whole_word ? contains_word(text, keyword.text) : text.find(keyword.text) != std::string_view::npos;
}

}  // namespace

// Both texts are tested for one keyword before the next is taken. An empty keyword list gives
// false.
bool has_kw(std::string_view text, std::string_view second, std::span<const Keyword> keywords) {
  for (const Keyword& keyword : keywords) {
    if (found_in(text, keyword) || (!second.empty() && found_in(second, keyword))) return true;
  }
  return false;
}

// Walks the table to the entry of `category` and returns from inside it, so at most one entry is
// ever searched.
std::string_view infer_subcategory(std::string_view category, std::string_view description,
                                   std::string_view counterparty) {
  // Both texts are lowered once here rather than per keyword, since the loops below may search
  // them dozens of times.
  const std::string text = ascii_lower(description);
  const std::string second = ascii_lower(counterparty);
  for (const CategoryRules& rules : subcategory_rules()) {
    if (rules.category != category) continue;
    for (const Group& group : rules.groups) {
      // Group order outranks the choice of text: in "Food & Dining", the description "STARBUCKS
      // COFFEE" with the counterparty "DoorDash" gives "Delivery", because that group comes first
      // and the counterparty matches it.
      if (has_kw(text, second, group.keywords)) return group.label;
    }
    return rules.otherwise;
  }
  // An unlisted category ends here, which lets a caller tell it from a listed one that matched no
  // keyword.
  return {};
}

}  // namespace wexo::teller::analytics
