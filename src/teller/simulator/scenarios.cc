/*
 * Runs the spending detectors over one transaction history, trims their answers into short lists,
 * and builds ready-made what-if scenarios from those lists. scenarios_of drives the work:
 * recurring charges are found first because the duplicate search reads them, then the lists go
 * into one JSON object, then the suggest_ functions append to a shared array. Their order matters,
 * since the cancellation step looks at what the others have already added. The array is finally
 * sorted by yearly effect and cut to its limit. Both public overloads share this template, so a
 * change to it reaches transaction values and stored records alike.
 */
#include "teller/simulator/scenarios.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <string_view>

#include "common/calendar.h"
#include "common/money.h"
#include "teller/detectors/drip_spending.h"
#include "teller/detectors/duplicate_services.h"
#include "teller/detectors/income_streams.h"
#include "teller/detectors/recurring.h"
#include "teller/detectors/spending.h"

namespace wexo::teller::simulator {
namespace {

constexpr std::size_t kCategoryLimit = 8;
// Compared with a yearly total; a habit of exactly 200 is still suggested.
constexpr double kDripThreshold = 200;
constexpr double kInvestmentFactor = 1.05;
// Compared with a monthly amount, unlike the yearly thresholds for habits and subscriptions.
constexpr double kCategoryThreshold = 100;
// The same cut is also written as 30 in the scenario and as "30%" in the label by
// suggest_category_cuts, so all three must change together.
constexpr double kCutShare = 0.3;
constexpr double kMonthsPerYear = 12;
// Compared with a yearly cost.
constexpr double kSubscriptionThreshold = 50;
constexpr std::size_t kSuggestionLimit = 12;
constexpr double kDaysPerMonth = 30;

// Matched whole and with letter case, so each entry must be spelled exactly as the category
// appears in the spending rows.
constexpr std::array<std::string_view, 7> kNeverCut = {"Income", "Transfers & Fees", "Housing", "Loan & Debt",
                                                       "Tax",    "Insurance",        "Investments"};

// Lives for the whole program because list_at returns a reference to it.
const json kEmptyList = json::array();

// The reference points into `object` or at kEmptyList, so `object` must outlive the caller's loop.
// A value that is not an object, a missing key and a member that is not an array all read as an
// empty list, which spares the callers those checks.
const json& list_at(const json& object, std::string_view key) {
  if (!object.is_object()) return kEmptyList;
  const auto it = object.find(key);
  return it != object.end() && it->is_array() ? *it : kEmptyList;
}

// Keeps the member's own JSON type and turns a missing one into null, so the objects built from it
// have the same keys whatever the detector left out.
json copied(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? json(nullptr) : *it;
}

std::string text_or(const json& object, std::string_view key, std::string_view fallback) {
  return std::string(find_text(object, key).value_or(fallback));
}

// Uses the field names of a what-if scenario, with `target_key` being "merchant" or "category".
// Every suggestion is a forward one.
json scenario_of(std::string_view type, std::string_view target_key, json target) {
  return {{"direction", "Forward"}, {"scenario_type", type}, {std::string(target_key), std::move(target)}};
}

// `impact` stays a number rather than formatted text because ranked sorts by it.
json suggestion(std::string label, std::string detail, json scenario, double impact, std::string_view source) {
  return {{"label", std::move(label)},
          {"detail", std::move(detail)},
          {"scenario", std::move(scenario)},
          {"annual_impact", impact},
          {"source", source}};
}

// The months that the history's dates cover, at least one.
double months_covered(const json& spending) {
  const json range = spending.is_object() ? spending.value("date_range", json::object()) : json::object();
  const auto from = parse_ymd_date(text_member(range, "from"));
  const auto to = parse_ymd_date(text_member(range, "to"));
  // Without both dates the whole history counts as one month, so a category's total is then taken
  // as its monthly amount.
  if (!from || !to) return 1;
  // The added day counts both ends: January 1 to March 31 of a common year is 89 days apart, thus
  // 90 days and 3 months.
  const auto days = (std::chrono::sys_days(*to) - std::chrono::sys_days(*from)).count() + 1;
  // The floor keeps a short history from being scaled up: 200 spent in 10 days stays 200 a month
  // instead of becoming 600.
  return std::max(static_cast<double>(days) / kDaysPerMonth, 1.0);
}

json cancellable_subscriptions(const json& recurring, const SimulatorContext& context) {
  json out = json::array();
  for (const json& charge : list_at(recurring, "recurring_charges")) {
    const auto cancellable = charge.find("cancellable");
    // Only a boolean true lets a charge through; an absent flag or one of another type counts as
    // not cancellable.
    if (cancellable == charge.end() || !cancellable->is_boolean() || !cancellable->get<bool>()) continue;
    const std::string merchant = text_member(charge, "merchant");
    // The profile changes the display name alone. `merchant` keeps the charge's own text, which
    // later becomes the target of the cancellation scenario.
    const auto profile = merchant.empty() ? std::nullopt : context.lookup(merchant);
    out.push_back({{"merchant", copied(charge, "merchant")},
                   {"display_name", profile ? profile->display_name : merchant},
                   {"amount", copied(charge, "amount")},
                   {"frequency", copied(charge, "frequency")},
                   {"annual_cost", copied(charge, "annual_cost")}});
  }
  return out;
}

// Rows are taken in the order the spending detector gives them and are not sorted here, so that
// order decides which ones fill the limit.
json top_categories(const json& spending) {
  const double months = months_covered(spending);
  json out = json::array();
  for (const json& row : list_at(spending, "spending_by_category")) {
    const std::string category = text_member(row, "category");
    if (std::find(kNeverCut.begin(), kNeverCut.end(), category) != kNeverCut.end()) continue;
    // Tested after the exclusion above, so Housing or Income rows do not use up one of the eight
    // places.
    if (out.size() == kCategoryLimit) break;
    // The row's amount is text for the whole history: 300 over 3 months gives 100. The result goes
    // out both formatted for display and raw, so that suggest_category_cuts can calculate without
    // parsing it back.
    const double monthly = parse_money(find_text(row, "amount")) / months;
    out.push_back({{"category", copied(row, "category")},
                   {"monthly_amount", fmt_money(monthly)},
                   {"monthly_amount_raw", monthly}});
  }
  return out;
}

// Reduces each item to `keys`; a key the item lacks is written as null rather than dropped.
json copied_items(const json& list, std::initializer_list<std::string_view> keys) {
  json out = json::array();
  for (const json& item : list) {
    json copy = json::object();
    for (std::string_view key : keys) copy[std::string(key)] = copied(item, key);
    out.push_back(std::move(copy));
  }
  return out;
}

json income_sources(const std::vector<IncomeStream>& streams) {
  json out = json::array();
  for (const IncomeStream& s : streams) {
    out.push_back({{"source", s.merchant}, {"amount", s.amount}, {"frequency", s.frequency}});
  }
  return out;
}

void suggest_duplicates(const json& groups, json& out) {
  for (const json& group : groups) {
    const json& services = list_at(group, "services");
    // A single service overlaps with nothing. The check also makes services[0] below valid.
    if (services.size() < 2) continue;
    const double saving = parse_money(find_text(group, "potential_savings"));
    // The scenario cancels the first listed service, so the order within the group decides which
    // one is named.
    out.push_back(suggestion(
        "Drop duplicate " + text_or(group, "functional_group", "") + " service",
        std::to_string(services.size()) + " overlapping services \u2014 save $" + format_whole(saving) + "/yr",
        scenario_of("CancelSubscription", "merchant", copied(services[0], "merchant")), saving, "duplicate_services"));
  }
}

void suggest_drips(const json& drips, json& out) {
  for (const json& drip : drips) {
    const double annual = parse_money(find_text(drip, "annual_total"));
    if (annual < kDripThreshold) continue;
    // The text shows the yearly total with 5% growth, while the impact used for ranking is the
    // plain total: 240 a year reads as $252 if invested but ranks as 240.
    out.push_back(suggestion("Invest your " + text_or(drip, "merchant", "") + " habit",
                             text_or(drip, "monthly_total", "$0") + "/mo \u2014 $" +
                                 format_whole(annual * kInvestmentFactor) + "/yr if invested",
                             scenario_of("InvestInstead", "merchant", copied(drip, "merchant")), annual,
                             "drip_spending"));
  }
}

void suggest_category_cuts(const json& categories, json& out) {
  for (const json& category : categories) {
    const auto monthly = find_number(category, "monthly_amount_raw");
    if (!monthly || *monthly < kCategoryThreshold) continue;
    // A category at exactly 100 a month passes the threshold and yields 100 * 0.3 * 12 = 360 a
    // year.
    const double yearly = *monthly * kCutShare * kMonthsPerYear;
    json scenario = scenario_of("ReduceSpending", "category", copied(category, "category"));
    // A percentage, not money: scenario_verb prints a ReduceSpending amount with a percent sign.
    scenario["amount"] = 30;
    out.push_back(suggestion(
        "Cut " + text_or(category, "category", "") + " by 30%",
        "Currently " + text_or(category, "monthly_amount", "$0") + "/mo \u2014 save $" + format_whole(yearly) + "/yr",
        std::move(scenario), yearly, "spending_category"));
  }
}

// Compares the merchant of every scenario type, so duplicates and habits both count; category cuts
// carry no merchant and cannot match. `scenario` is read without a check, so each entry of `out`
// must have been made by suggestion.
bool already_suggested(const json& out, const std::string& merchant) {
  return std::any_of(out.begin(), out.end(), [&merchant](const json& s) {
    const auto target = find_text(s["scenario"], "merchant");
    return target && *target == merchant;
  });
}

void suggest_cancellations(const json& subscriptions, json& out) {
  for (const json& sub : subscriptions) {
    const double annual = parse_money(find_text(sub, "annual_cost"));
    const std::string merchant = text_member(sub, "merchant");
    // One suggestion per merchant: a habit already offered as InvestInstead is not offered again
    // as a cancellation. Since `out` grows in this loop, a second charge of a merchant just added
    // is skipped too.
    if (already_suggested(out, merchant)) continue;
    if (annual < kSubscriptionThreshold) continue;
    out.push_back(suggestion("Cancel " + text_or(sub, "display_name", merchant),
                             text_or(sub, "amount", "$0") + " " + text_or(sub, "frequency", "monthly") +
                                 " \u2014 save $" + format_whole(annual) + "/yr",
                             scenario_of("CancelSubscription", "merchant", merchant), annual, "subscription"));
  }
}

// The stable sort keeps equal impacts in the order they were appended, so a duplicate service
// comes before a habit, a category cut and a cancellation of the same value. Truncation must
// follow the sort, or large late entries could be lost.
json ranked(json suggestions) {
  std::vector<json> items(suggestions.begin(), suggestions.end());
  std::stable_sort(items.begin(), items.end(), [](const json& a, const json& b) {
    return number_member(a, "annual_impact") > number_member(b, "annual_impact");
  });
  if (items.size() > kSuggestionLimit) items.resize(kSuggestionLimit);
  return json(items);
}

// The small frequent charges and the spending by category (without
// bounds) of transaction values or of stored records.
json drips_in(const std::vector<json>& txs) { return analytics::detect_drip_spending(txs); }
json drips_in(const std::vector<finance::TxRecord>& txs) { return analytics::detect_drip_spending_over_records(txs); }
json spending_in(const std::vector<json>& txs) { return analytics::analyze_spending(txs); }
json spending_in(const std::vector<finance::TxRecord>& txs) { return analytics::analyze_spending_over_records(txs); }

// Over transaction values or stored records alike.
template <class Tx>
json scenarios_of(const std::vector<Tx>& transactions, const finance::IncomeOverrides& manual_income_tokens,
                  const SimulatorContext& context) {
  const json recurring = analytics::detect_recurring(transactions, context.lookup, context.today);
  const json drips = drips_in(transactions);
  // Given the recurring charges, the duplicates are found among them alone.
  const json duplicates = analytics::detect_duplicate_services_with({}, &recurring);
  const json spending = spending_in(transactions);
  const std::vector<IncomeStream> streams = detect_income_streams(transactions, manual_income_tokens, context.lookup);

  // The copied keys must include those that the suggest_ functions read, because they work from
  // these trimmed lists and not from the detectors' full answers.
  json result = {
      {"cancellable_subscriptions", cancellable_subscriptions(recurring, context)},
      {"top_spending_categories", top_categories(spending)},
      {"drip_habits", copied_items(list_at(drips, "drip_charges"),
                                   {"merchant", "monthly_total", "annual_total", "frequency_per_month"})},
      {"duplicate_services", copied_items(list_at(duplicates, "duplicate_groups"),
                                          {"functional_group", "services", "potential_savings"})},
      {"income_sources", income_sources(streams)},
  };
  json suggestions = json::array();
  suggest_duplicates(result["duplicate_services"], suggestions);
  suggest_drips(result["drip_habits"], suggestions);
  suggest_category_cuts(result["top_spending_categories"], suggestions);
  // Has to stay last, since it skips merchants that the duplicate and habit suggestions already
  // name.
  suggest_cancellations(result["cancellable_subscriptions"], suggestions);
  result["suggested_scenarios"] = ranked(std::move(suggestions));
  return result;
}

}  // namespace

json suggest_scenarios(const std::vector<json>& transactions, const finance::IncomeOverrides& manual_income_tokens,
                       const SimulatorContext& context) {
  return scenarios_of(transactions, manual_income_tokens, context);
}

json suggest_scenarios(const std::vector<finance::TxRecord>& transactions,
                       const finance::IncomeOverrides& manual_income_tokens, const SimulatorContext& context) {
  return scenarios_of(transactions, manual_income_tokens, context);
}

}  // namespace wexo::teller::simulator
