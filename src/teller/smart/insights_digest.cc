/*
 * Turns stored transactions, their resolved categories and the account balances into the
 * plain-text financial digest that a language model reads. A first pass reduces each transaction
 * to a row with a parsed amount, a lowercase description and a month; the main pass then totals
 * spending per category and merchant. Those ordered maps must be complete before the later
 * sections run, since habits, recurring charges, loans, retail and outliers look merchants up in
 * them. Each section ends as text, and a fixed template takes these texts strictly by position.
 * The shorter overload loads classifications and accounts itself, then calls the full one.
 */
#include "teller/smart/insights_digest.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "common/float_to_int.h"
#include "common/money.h"
#include "common/text.h"
#include "common/utf8.h"
#include "teller/cache/accounts.h"
#include "teller/cache/intelligence.h"
#include "teller/detectors/category_trends.h"
#include "teller/detectors/shown_number.h"
#include "teller/imported_accounts.h"

namespace wexo::teller::smart {
namespace {

using Keywords = std::span<const std::string_view>;

// The keyword tables are compared with lowercased descriptions, so a new entry has to be lowercase
// as well. Spaces inside the quotes count: "health " is found in "health plan" but not in
// "healthy".
constexpr std::string_view kInsurance[] = {
    "insurance", "geico",  "allstate", "progressive", "state farm", "usaa",       "liberty mutual", "nationwide",
    "farmers",   "travelers", "aetna", "cigna",       "humana",     "united health", "anthem",       "blue cross",
    "blue shield", "kaiser", "metlife", "prudential", "aflac",      "lemonade",   "root insurance"};
constexpr std::string_view kLoans[] = {
    "loan",    "mortgage", "lending",    "finance",  "finserv", "sallie mae",  "navient",           "nelnet",
    "fedloan", "sofi",     "earnest",    "commonbond", "prosper", "upstart",   "avant",             "lightstream",
    "discover personal", "wells fargo auto", "ally auto", "capital one auto", "carmax", "carvana"};
constexpr std::string_view kRetail[] = {"amazon", "walmart", "target",    "costco",    "best buy",
                                        "home depot", "lowes", "wayfair", "overstock", "bed bath"};
constexpr std::string_view kMedical[] = {
    "pharmacy", "cvs",          "walgreens", "rite aid",       "duane reade", "hospital",  "clinic",
    "dental",   "dentist",      "orthodont", "optometr",       "vision center", "urgent care", "doctor",
    "pediatric", "medical ",    "emergency room", "health ",   "labcorp",     "quest diagn", "physical therapy",
    "chiropract", "one medical", "zocdoc",   "goodrx",         "planned parenthood"};
constexpr std::string_view kPets[] = {
    "chewy",      "petco",     "petsmart",   "veterin",     "vet ",        "pet hospital", "pet clinic",
    "pet insurance", "trupanion", "healthypaws", "embrace pet", "rover.com", "barkbox",     "pet food",
    "pet store",  "pet supply", "dog grooming", "cat grooming", "animal hospital", "pet resort", "dog walker"};
constexpr std::string_view kCharity[] = {
    "donation", "donate",    "church",   " charity",   "charitab", "nonprofit",  "foundation", "red cross",
    "unicef",   "goodwill ", "salvation army", "tithe", "ymca",    "united way", "fundraiser", "gofundme",
    "patreon",  "ko-fi",     "doctors without", "nature cons", "sierra club", "aclu"};
constexpr std::string_view kCoffee[] = {"starbucks", "dunkin",   "peet",  "philz",   "blue bottle", " coffee",
                                        "espresso",  " cafe",    "caffè", "caribou", "coffeehouse"};
constexpr std::string_view kDelivery[] = {"doordash",  "grubhub", "uber eats", "ubereats", "postmates",
                                          "seamless",  "caviar",  "instacart", "shipt",    "gopuff"};
constexpr std::string_view kFastFood[] = {"mcdonald",  "burger king", "wendy",     "chick-fil",       "taco bell",
                                          "kfc",       "subway",      "chipotle",  "panera",          "sweetgreen",
                                          "five guys", "in-n-out",    "popeye",    "jack in the box", "arby",
                                          "sonic",     "dairy queen", "qdoba",     "jimmy john",      "raising cane"};

// Categories whose debits stay out of spending, by the stored classification.
constexpr std::string_view kExcluded[] = {"Transfers & Fees", "Investments", "Loan & Debt", "Income",
                                          "Uncategorized"};

// The digest's lines; each "{}" and "{:.2}" takes the next value in order.
constexpr std::string_view kTemplate[] = {
    "USER'S ACTUAL FINANCIAL DATA:",
    "",
    "## Balance Sheet",
    "- Total liquid (checking + savings): ${:.2}",
    "- Total credit-card / loan debt: ${:.2}",
    "- Credit accounts with balance: {}",
    "",
    "## Cash Flow",
    "- This month spending: ${:.2}",
    "- Last month spending: ${:.2}",
    "- This month income (so far): ${:.2}",
    "- Net this month: ${:.2}",
    "- Spending runway (liquid / daily burn): {} days",
    "- 3-month emergency fund target (3× monthly spend): ${:.2}",
    "- 6-month emergency fund target (6× monthly spend): ${:.2}",
    "- Emergency fund gap vs 3-month target: ${:.2}",
    "",
    "## Recent Income Events (most recent 6)",
    "{}",
    "",
    "## This Month by Category",
    "{}",
    "",
    "## Category vs 3-Month Average (notable increases only)",
    "{}",
    "",
    "## Confirmed Recurring Charges (3+ months of consistent payments)",
    "{}",
    "",
    "## Large Recurring Bills (>$80/mo, 3+ months confirmed)",
    "{}",
    "",
    "## OUTLIER TRANSACTIONS (one-time large purchases — NOT recurring)",
    "{}",
    "",
    "## Top 15 Merchants This Month",
    "{}",
    "",
    "## High-Frequency Habits (4+ visits this month, avg under $25/visit)",
    "{}",
    "",
    "## Dining Subcategory Breakdown (this month)",
    "- Coffee shops: ${:.2} across {} transactions",
    "- Food delivery: ${:.2} across {} transactions",
    "- Fast food: ${:.2} across {} transactions",
    "",
    "## Insurance Payments (detected recurring insurance charges)",
    "{}",
    "",
    "## Loan & Debt Payments (detected recurring loan/debt charges)",
    "{}",
    "",
    "## High-Spend Retail (>$100 this month at major retailers)",
    "{}",
    "",
    "## Medical & Healthcare (last 3 months)",
    "- Total this month: ${:.2}",
    "- Total last 3 months: ${:.2}",
    "- Top medical merchants:",
    "{}",
    "",
    "## Pet Expenses (last 3 months)",
    "- Total this month: ${:.2}",
    "- Total last 3 months: ${:.2}",
    "- Top pet merchants:",
    "{}",
    "",
    "## Charitable Giving (year to date)",
    "- Total YTD: ${:.2}",
    "- Top recipients:",
    "{}",
};

// One keyword found anywhere in the text is enough, even inside a longer word: "loan" is found in
// "loans". An empty keyword would match each description, because find returns 0 for it.
bool matches(std::string_view lower, Keywords keywords) {
  return std::any_of(keywords.begin(), keywords.end(),
                     [lower](std::string_view k) { return lower.find(k) != std::string_view::npos; });
}

// The comparison is exact and case-sensitive, so a category spelled differently from the entry
// counts as ordinary spending.
bool is_excluded(std::string_view category) {
  return std::find(std::begin(kExcluded), std::end(kExcluded), category) != std::end(kExcluded);
}

std::string money(double value) { return format_fixed(value, 2); }

// A map that remembers the order in which its keys first came.
template <class V>
class OrderedMap {
 public:
  // The new key's index is the size of entries_ before the append, so both containers must grow
  // together. The returned reference points into a vector: inserting another key can move the
  // entries and leave it dangling, so use it before the next insertion.
  V& operator[](const std::string& key) {
    const auto [it, added] = index_.try_emplace(key, entries_.size());
    if (added) entries_.emplace_back(key, V{});
    return entries_[it->second].second;
  }
  // Looks a key up without adding it; null means the key never came. The pointer stays good only
  // until a new key is inserted.
  const V* find(const std::string& key) const {
    const auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  const std::vector<std::pair<std::string, V>>& entries() const { return entries_; }

 private:
  // Maps a key to its position in entries_. Positions stay right because entries are only
  // appended, never removed or reordered here; sorting happens on copies or on lists of pointers.
  std::unordered_map<std::string, std::size_t> index_;
  std::vector<std::pair<std::string, V>> entries_;
};

// Spending at one merchant within the current month. An entry is created together with its first
// visit, so visits is at least 1 wherever the average is taken.
struct MerchantMonth {
  double total = 0;
  std::uint32_t visits = 0;
};

// An empty list gives 0 instead of a division by zero.
double mean(const std::vector<double>& values) {
  double sum = 0;
  for (const double v : values) sum += v;
  return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

// "YYYY-MM" of a local broken-down time.
std::string month_text(const std::tm& t) {
  // Only the year and the month are read, so the other fields of the time may be inconsistent.
  // Zero padding makes text order equal to time order: "2024-09" sorts before "2024-10".
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d", t.tm_year + 1900, t.tm_mon + 1);
  return text;
}

// The month and year texts that transaction dates are compared with; this_year keeps its trailing
// dash because it is used as a date prefix.
struct References {
  std::string this_month, last_month, window_start, this_year;
};

References references(std::chrono::system_clock::time_point now) {
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  // Months follow the local time zone of the process, so near midnight at a month's end the same
  // instant can fall into different months on differently configured machines.
  localtime_r(&t, &local);
  References r;
  r.this_month = month_text(local);
  std::tm last = local;
  // January steps back to December of the year before: 2024-01 gives 2023-12. The day is left
  // alone, which does no harm on the 31st because month_text ignores it.
  if (last.tm_mon == 0) {
    last.tm_mon = 11;
    last.tm_year -= 1;
  } else {
    last.tm_mon -= 1;
  }
  r.last_month = month_text(last);
  constexpr std::time_t kWindow = 7'776'000;  // 90 days
  // The window starts at the whole month that holds the day 90 days back, so it can span four
  // calendar months: from 15 May the start lies in mid-February, and February, March, April and
  // May all count.
  const std::time_t start = t - kWindow;
  std::tm window{};
  localtime_r(&start, &window);
  r.window_start = month_text(window);
  r.this_year = std::to_string(local.tm_year + 1900) + "-";
  return r;
}

// A named list of money per stored description, largest first.
std::vector<std::pair<std::string, double>> sorted_sums(const OrderedMap<double>& sums) {
  // Works on a copy, so the map's own order and index stay intact. Equal sums keep the order in
  // which their descriptions first came.
  std::vector<std::pair<std::string, double>> out = sums.entries();
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return out;
}

// The separator goes between lines only, with none at the end; when_empty stands in for a list
// without entries, so that a section can say so in words.
std::string join_lines(const std::vector<std::string>& lines, std::string_view separator, std::string_view when_empty) {
  if (lines.empty()) return std::string(when_empty);
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += separator;
    out += lines[i];
  }
  return out;
}

std::string merchant_lines(const std::vector<std::pair<std::string, double>>& sums) {
  std::vector<std::string> lines;
  // At most eight entries are shown. The caller passes the sums already sorted, so these are the
  // largest ones.
  for (std::size_t i = 0; i < sums.size() && i < 8; ++i) lines.push_back("  - " + sums[i].first + ": $" + money(sums[i].second));
  return join_lines(lines, "\n", "  (none)");
}

// Walks the template once and puts the next value at each opening brace. Values arrive as finished
// text, so "{:.2}" formats nothing here and only tells how many characters to skip. Inserted text
// is not scanned again, so a brace in a merchant's name is copied as it is.
std::string fill_template(const std::vector<std::string>& values) {
  std::string out;
  std::size_t next = 0;
  for (const std::string_view line : kTemplate) {
    std::size_t at = 0;
    while (at < line.size()) {
      const std::size_t brace = line.find('{', at);
      if (brace == std::string_view::npos) {
        out += line.substr(at);
        break;
      }
      out += line.substr(at, brace - at);
      const std::size_t width = line.substr(brace).starts_with("{:.2}") ? 5 : 2;
      // Too few values leave the remaining places empty and surplus ones are ignored, without any
      // error. A shifted order therefore shows up only as wrong figures in the digest.
      out += next < values.size() ? values[next] : std::string();
      ++next;
      at = brace + width;
    }
    out += '\n';
  }
  return out;
}

// The balance text of one cached account: the ledger balance first for a
// debt account, the available one first for any other.
double account_balance(const json& account, bool debt) {
  // The second field is used only when the first is absent, and "0" when both are. A checking
  // account with available 900 and ledger 1000 counts as 900; a credit account with the same
  // fields counts as 1000.
  const auto first = find_text(account, debt ? "balance_ledger" : "balance_available");
  const auto second = find_text(account, debt ? "balance_available" : "balance_ledger");
  return parse_amt(first ? *first : second ? *second : "0");
}

}  // namespace

std::string build_insights_digest(const std::vector<CachedTransaction>& transactions,
                                  const finance::IntelligenceMap& intelligence, const std::vector<json>& accounts,
                                  std::chrono::system_clock::time_point now) {
  const References ref = references(now);
  // Comparing the texts works because both are zero-padded "YYYY-MM". An empty month sorts before
  // the start and is outside; there is no upper limit, so later months count as inside.
  const auto in_window = [&ref](std::string_view month) { return month >= ref.window_start; };

  // One view of each transaction that every pass reads.
  struct Row {
    // Rows point into the caller's transactions, and month is a view of the stored date, so the
    // vector must not be changed while rows are in use.
    const CachedTransaction* tx;
    double amount;
    std::string resolved;
    std::string lower;
    std::string_view month;  // empty when the date is shorter than 7 bytes
  };
  std::vector<Row> rows;
  rows.reserve(transactions.size());
  for (const CachedTransaction& tx : transactions) {
    const std::string_view date = tx.date;
    rows.push_back({&tx, parse_amt(tx.amount), finance::resolve_category(intelligence, tx.id),
                    unicode_lower(tx.description), date.size() >= 7 ? date.substr(0, 7) : std::string_view()});
  }

  // Main pass.
  double spend_this = 0, spend_last = 0, income_this = 0;
  OrderedMap<double> by_category_this, by_category_window;
  std::set<std::string> window_months;
  OrderedMap<MerchantMonth> merchants_this;
  OrderedMap<std::set<std::string>> merchant_months;
  OrderedMap<std::vector<double>> merchant_amounts;
  for (const Row& r : rows) {
    if (r.month.empty()) continue;
    const bool this_month = r.month == ref.this_month;
    // Debits are negative and are turned into positive spend. A debit in an excluded category
    // fails this test and the income test below, so it enters none of these totals; a zero amount
    // is dropped in the same way.
    if (r.amount < 0 && !is_excluded(r.resolved)) {
      const double spend = -r.amount;
      if (this_month) {
        spend_this += spend;
        by_category_this[r.resolved] += spend;
        MerchantMonth& m = merchants_this[r.lower];
        m.total += spend;
        ++m.visits;
      }
      if (r.month == ref.last_month) spend_last += spend;
      // This month and last month normally lie within the window too, so one debit can add to
      // several totals at once.
      if (in_window(r.month)) {
        by_category_window[r.resolved] += spend;
        window_months.insert(std::string(r.month));
      }
      // These two maps cover the whole stored history, not just the window. They are filled side
      // by side, so a merchant found in one is also in the other, with at least one amount.
      merchant_months[r.lower].insert(std::string(r.month));
      merchant_amounts[r.lower].push_back(spend);
    } else if (r.amount > 0 && this_month && r.resolved != "Transfers & Fees") {
      // Any credit of this month counts, including one from a spending category or
      // "Uncategorized"; only "Transfers & Fees" is left out.
      income_this += r.amount;
    }
  }
  // Counts the distinct window months that had spending in any category, and is at least 1 so that
  // it can be divided by. With three such months, a category that cost 300 in just one of them
  // averages 100.
  const double window_month_count = std::max<double>(1, static_cast<double>(window_months.size()));
  const auto amounts_of = [&](const std::string& merchant) -> const std::vector<double>* {
    return merchant_amounts.find(merchant);
  };

  // Habits.
  struct Habit {
    std::string merchant;
    std::uint32_t visits;
    std::string total, average, annual;
  };
  std::vector<Habit> habits;
  for (const auto& [merchant, m] : merchants_this.entries()) {
    const double average = m.total / m.visits;
    // Four visits or more at under 25 each make a habit: 5 visits for 60 in total give 12.00 a
    // visit and 720.00 a year. The yearly figure is simply this month's total times twelve.
    if (m.visits > 3 && average < 25) habits.push_back({merchant, m.visits, money(m.total), money(average), money(m.total * 12)});
  }
  // The order follows the amounts as shown, rounded to cents, so totals that print alike count as
  // ties and keep the order of first appearance.
  std::stable_sort(habits.begin(), habits.end(), [](const Habit& a, const Habit& b) {
    return analytics::shown_number(a.total) > analytics::shown_number(b.total);
  });

  // Insurance and the recurring charges, from the merchants seen in several months.
  std::vector<std::string> insurance;
  struct Recurring {
    std::string merchant, monthly, annual;
    std::size_t months;
  };
  std::vector<Recurring> recurring;
  for (const auto& [merchant, months] : merchant_months.entries()) {
    // A merchant seen in a single month cannot be called recurring, however many charges that
    // month had.
    if (months.size() <= 1) continue;
    const std::vector<double>* amounts = amounts_of(merchant);
    if (!amounts || amounts->empty()) continue;
    const double avg = mean(*amounts);
    // This test comes before the steadiness test, so insurance with uneven amounts is still
    // listed, and steady insurance can appear among the recurring charges as well.
    if (matches(merchant, kInsurance) && avg > 10) {
      insurance.push_back("- " + merchant + ": $" + money(avg) + "/mo ($" + money(avg * 12) + "/yr, " +
                          std::to_string(months.size()) + " months seen)");
    }
    double squares = 0;
    for (const double a : *amounts) squares += (a - avg) * (a - avg);
    // The spread is the population standard deviation, divided by the number of charges.
    const double deviation = std::sqrt(squares / static_cast<double>(amounts->size()));
    // Steady means a spread below 30% of the average. Charges of 10, 10 and 16 average 12 with a
    // deviation of about 2.83, or 24%, and pass; 10, 10 and 25 average 15 with about 7.07, or 47%,
    // and fail. Two months are enough here; the stricter limit is applied when the lines are
    // written.
    if (avg > 1 && deviation / avg < 0.3) recurring.push_back({merchant, money(avg), money(avg * 12), months.size()});
  }
  std::stable_sort(recurring.begin(), recurring.end(), [](const Recurring& a, const Recurring& b) {
    return analytics::shown_number(a.monthly) > analytics::shown_number(b.monthly);
  });

  // Loans.
  std::vector<std::string> loans;
  std::set<std::string> loans_listed;
  // Goes over rows, not merchants, because the stored category and the window belong to the single
  // transaction. One debit above 50 within the window is enough to bring its merchant in.
  for (const Row& r : rows) {
    if (r.month.empty() || !(r.amount < 0)) continue;
    if (r.tx->category != "Loan & Debt" && !matches(r.lower, kLoans)) continue;
    if (!(-r.amount > 50) || !in_window(r.month)) continue;
    const std::set<std::string>* months = merchant_months.find(r.lower);
    // The set insertion must stay last in this condition: it marks the merchant as listed, and may
    // do so only after the other tests have passed. Later rows of the same merchant then fail
    // here, which leaves one line per merchant.
    if (!months || months->size() < 2 || !loans_listed.insert(r.lower).second) continue;
    // The pointer can be used without a check, because a merchant in merchant_months has its
    // amounts stored too.
    const double monthly = mean(*amounts_of(r.lower));
    loans.push_back("- " + r.lower + ": $" + money(monthly) + "/mo ($" + money(monthly * 12) + "/yr, " +
                    std::to_string(months->size()) + " months seen)");
  }

  // High retail spend this month.
  std::vector<std::pair<const std::string*, const MerchantMonth*>> retail;
  for (const auto& [merchant, m] : merchants_this.entries()) {
    // Stores pointers into merchants_this. They hold because nothing is inserted into that map
    // after the main pass.
    if (matches(merchant, kRetail) && m.total > 100) retail.emplace_back(&merchant, &m);
  }
  std::stable_sort(retail.begin(), retail.end(), [](const auto& a, const auto& b) {
    return analytics::shown_number(money(a.second->total)) > analytics::shown_number(money(b.second->total));
  });

  // Medical, pets, charity and dining.
  double medical_this = 0, medical_window = 0, pets_this = 0, pets_window = 0, charity_year = 0;
  OrderedMap<double> medical, pets, charity;
  struct Dining {
    double total = 0;
    std::uint32_t count = 0;
  };
  std::array<Dining, 3> dining{};
  const std::array<Keywords, 3> dining_groups = {kCoffee, kDelivery, kFastFood};
  for (const Row& r : rows) {
    // This pass ignores the excluded categories, so a debit left out of spending can still count
    // for medical, pets, charity or dining.
    if (!(r.amount < 0)) continue;
    const double spend = -r.amount;
    const std::string& description = r.tx->description;
    if (!r.month.empty()) {
      const bool this_month = r.month == ref.this_month;
      const bool window = in_window(r.month);
      if (matches(r.lower, kMedical)) {
        if (this_month) medical_this += spend;
        // The sums are keyed by the description as stored, not the lowercase one, so two spellings
        // that differ only in case get separate entries.
        if (window) medical_window += spend, medical[description] += spend;
      }
      // Tested independently of the medical keywords, so a debit can count in both groups: "pet
      // hospital" is hit here and by "hospital" above.
      if (matches(r.lower, kPets)) {
        if (this_month) pets_this += spend;
        if (window) pets_window += spend, pets[description] += spend;
      }
      if (this_month) {
        for (std::size_t g = 0; g < dining_groups.size(); ++g) {
          if (matches(r.lower, dining_groups[g])) {
            dining[g].total += spend;
            ++dining[g].count;
            // A debit goes to the first dining group that matches, in the order coffee, delivery,
            // fast food. "doordash starbucks" thus counts as coffee, and no purchase is counted
            // twice.
            break;
          }
        }
      }
    }
    // Stands outside the month check because it needs only the year prefix of the date, and it
    // covers the year so far instead of the window.
    if (std::string_view(r.tx->date).starts_with(ref.this_year) && matches(r.lower, kCharity)) {
      charity_year += spend;
      charity[description] += spend;
    }
  }

  // Balance sheet.
  double total_debt = 0, total_liquid = 0;
  std::vector<std::string> debt_accounts;
  for (const json& account : accounts) {
    const std::string_view type = find_text(account, "type").value_or("");
    // Either the type or the "credit_card" subtype makes an account a debt; anything else,
    // including an account without a type, counts as liquid.
    const bool debt = type == "credit" || type == "loan" || find_text(account, "subtype") == std::optional<std::string_view>("credit_card");
    const double balance = account_balance(account, debt);
    if (!debt) {
      total_liquid += balance;
    } else if (balance != 0) {
      // The absolute value lets a debt count the same whether its balance is stored as positive or
      // negative. Debts with a zero balance are neither added nor named.
      total_debt += std::fabs(balance);
      debt_accounts.push_back(std::string(find_text(account, "name").value_or("Account")) + " = $" +
                              money(std::fabs(balance)));
    }
  }

  // Cash flow.
  const double daily_burn = spend_this > 0 ? spend_this / 30 : 0;
  std::int64_t runway = 0;
  // Without spending the runway stays 0, which also avoids a division by zero. With 3000 liquid
  // and 1500 spent, the burn is 50 a day and the runway 60 days; negative liquid funds give a
  // negative runway. The clamp keeps extreme ratios within 32 bits.
  if (daily_burn > 0) {
    runway = std::clamp<std::int64_t>(truncate_to_int64(total_liquid / daily_burn), std::numeric_limits<std::int32_t>::min(),
                                      std::numeric_limits<std::int32_t>::max());
  }
  // Never below zero: 1500 spent and 3000 liquid leave a gap of 1500, while 5000 liquid leaves
  // none.
  const double gap = std::max(3 * spend_this - total_liquid, 0.0);

  // Income events.
  std::vector<std::pair<std::string_view, double>> income_events;
  for (const Row& r : rows) {
    if (r.amount > 100 && r.tx->category != "Transfers & Fees" && std::string_view(r.tx->date).starts_with(ref.this_year)) {
      // Keeps a view of the stored date instead of a copy, so the transactions have to outlive
      // this list.
      income_events.emplace_back(r.tx->date, r.amount);
    }
  }
  // Newest first, by comparing the date texts. Events on the same day keep their input order.
  std::stable_sort(income_events.begin(), income_events.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });

  // Outliers.
  std::vector<std::string> outliers;
  OrderedMap<double> outlier_by_category;
  for (const Row& r : rows) {
    if (r.month != ref.this_month || !(r.amount < 0)) continue;
    const double spend = -r.amount;
    const std::vector<double>* amounts = amounts_of(r.lower);
    // A merchant with a single known charge has nothing to compare with and gives no outlier.
    if (!amounts || amounts->size() <= 1) continue;
    std::vector<double> others;
    for (const double a : *amounts) {
      // Leaves out this charge and any other within a cent of it, so that a large purchase does
      // not raise the average it is measured against.
      if (std::fabs(a - spend) > 0.01) others.push_back(a);
    }
    // When all charges are alike, the plain mean equals the charge itself, and it cannot exceed
    // three times that.
    const double historical = others.empty() ? mean(*amounts) : mean(others);
    // Both limits must be passed. With charges of 40, 50 and 300, the others average 45, and 300
    // is above both 200 and 135, so it is listed.
    if (!(spend > 200 && spend > 3 * historical)) continue;
    outliers.push_back("- " + r.tx->description + " on " + r.tx->date + ": $" + money(spend) +
                       " (historical avg at this merchant: $" + money(historical) +
                       "). This is likely a one-time large purchase, NOT typical spending at this merchant");
    outlier_by_category[r.tx->category] += spend;
  }
  const auto outlier_sum = [&](const std::string& category) {
    const double* sum = outlier_by_category.find(category);
    return sum ? *sum : 0.0;
  };

  // This month by category, and the notable increases.
  std::vector<std::string> category_lines;
  std::vector<json> increases;
  for (const auto& [category, total] : by_category_this.entries()) {
    const double outlier = outlier_sum(category);
    if (outlier > 0) {
      category_lines.push_back("- " + category + ": $" + money(total) + " (includes $" + money(outlier) +
                               " from one-time outlier purchases — recurring spend is $" + money(total - outlier) + ")");
    } else {
      category_lines.push_back("- " + category + ": $" + money(total));
    }
    const double this_month = total - outlier;
    const double* window_total = by_category_window.find(category);
    const double average = window_total ? *window_total / window_month_count : 0;
    const double delta = this_month - average;
    // Either a rise of more than 50 or one of more than 30% is notable: 130 against an average of
    // 90 is only 40 more, but about 44%. The test for a positive average guards the division. Both
    // ways need a positive delta, which is why the plus sign can be fixed text.
    if (delta > 50 || (average > 0 && delta / average > 0.3)) {
      increases.push_back(json{{"category", category},
                               {"this_month", money(this_month)},
                               {"three_month_avg", money(average)},
                               {"delta", "+" + money(delta)},
                               {"note", outlier > 0 ? "($" + money(outlier) + " excluded as one-time outlier purchases)"
                                                    : std::string()}});
    }
  }
  analytics::sort_category_trends(increases);
  std::vector<std::string> increase_lines;
  for (const json& e : increases) {
    std::string line = "- " + text_member(e, "category") + ": $" + text_member(e, "this_month") + " (avg: $" +
                       text_member(e, "three_month_avg") + ", delta: $" + text_member(e, "delta") + ")";
    if (const std::string note = text_member(e, "note"); !note.empty()) line += " " + note;
    increase_lines.push_back(std::move(line));
  }

  // Lines of the remaining lists.
  std::vector<std::string> income_lines;
  for (std::size_t i = 0; i < income_events.size() && i < 6; ++i) {
    income_lines.push_back("- " + std::string(income_events[i].first) + ": +$" + money(income_events[i].second));
  }
  std::vector<std::string> confirmed_lines, large_bill_lines;
  for (const Recurring& c : recurring) {
    // Recurring charges were collected from two months on; both lists written here need at least
    // three.
    if (c.months <= 2) continue;
    // The limit of 20 sits inside the loop instead of ending it, so the large-bill list can still
    // take charges after the confirmed list is full.
    if (confirmed_lines.size() < 20) {
      confirmed_lines.push_back("- " + c.merchant + ": $" + c.monthly + "/mo ($" + c.annual + "/yr, " +
                                std::to_string(c.months) + " months consistent)");
    }
    if (analytics::shown_number(c.monthly) > 80) {
      large_bill_lines.push_back("- " + c.merchant + ": $" + c.monthly + "/mo (" + std::to_string(c.months) + " months)");
    }
  }
  std::vector<std::pair<const std::string*, const MerchantMonth*>> top;
  for (const auto& [merchant, m] : merchants_this.entries()) top.emplace_back(&merchant, &m);
  // Sorts pointers by the exact totals, leaving merchants_this in its original order; equal totals
  // keep the order of first appearance.
  std::stable_sort(top.begin(), top.end(), [](const auto& a, const auto& b) { return a.second->total > b.second->total; });
  std::vector<std::string> top_lines;
  for (std::size_t i = 0; i < top.size() && i < 15; ++i) {
    top_lines.push_back("- " + *top[i].first + " (" + std::to_string(top[i].second->visits) + "x): $" +
                        money(top[i].second->total));
  }
  std::vector<std::string> habit_lines;
  // The habits are already sorted by total, so the ten shown are the most expensive ones.
  for (std::size_t i = 0; i < habits.size() && i < 10; ++i) {
    const Habit& h = habits[i];
    habit_lines.push_back("- " + h.merchant + " — " + std::to_string(h.visits) + " visits, $" + h.average + "/visit, $" +
                          h.total + " this month (~$" + h.annual + "/yr)");
  }
  std::vector<std::string> retail_lines;
  for (const auto& [merchant, m] : retail) {
    retail_lines.push_back("- " + *merchant + ": $" + money(m->total) + " (" + std::to_string(m->visits) + "x this month)");
  }

  // The order here has to match the places in kTemplate one for one, currently 36 of each. Adding,
  // removing or moving a template place needs the same change here, or the values after it land
  // under the wrong labels.
  const std::vector<std::string> values = {
      money(total_liquid),
      money(total_debt),
      join_lines(debt_accounts, ", ", "None"),
      money(spend_this),
      money(spend_last),
      money(income_this),
      money(income_this - spend_this),
      std::to_string(runway),
      money(3 * spend_this),
      money(6 * spend_this),
      money(gap),
      join_lines(income_lines, "\n", "None detected"),
      join_lines(category_lines, "\n", ""),
      join_lines(increase_lines, "\n", "None — spending is consistent"),
      join_lines(confirmed_lines, "\n", "None detected"),
      join_lines(large_bill_lines, "\n", "None"),
      join_lines(outliers, "\n", "None"),
      join_lines(top_lines, "\n", ""),
      join_lines(habit_lines, "\n", "None"),
      money(dining[0].total),
      std::to_string(dining[0].count),
      money(dining[1].total),
      std::to_string(dining[1].count),
      money(dining[2].total),
      std::to_string(dining[2].count),
      join_lines(insurance, "\n", "None detected"),
      join_lines(loans, "\n", "None detected"),
      join_lines(retail_lines, "\n", "None"),
      money(medical_this),
      money(medical_window),
      merchant_lines(sorted_sums(medical)),
      money(pets_this),
      money(pets_window),
      merchant_lines(sorted_sums(pets)),
      money(charity_year),
      merchant_lines(sorted_sums(charity)),
  };
  // Runs over the finished text as a whole, because stored descriptions and account names are
  // inserted as raw bytes.
  return to_valid_utf8(fill_template(values));
}

std::string build_insights_digest(const std::vector<CachedTransaction>& transactions,
                                  std::chrono::system_clock::time_point now) {
  auto intelligence = cache::load_all_tx_intelligence();
  auto accounts = load_accounts_with_imported();
  // A failed load is replaced by an empty map or list instead of being reported. Without accounts
  // the digest is still built, with liquid funds and debt at 0.00 and a runway of 0.
  return build_insights_digest(transactions, intelligence ? *intelligence : finance::IntelligenceMap{},
                               accounts ? *accounts : std::vector<json>{}, now);
}

}  // namespace wexo::teller::smart
