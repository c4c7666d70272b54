// Recurring charges: selection, grouping, regularity, frequency, amount
// spread, classification, activity, ordering and the summary, with every
// example of the rules; and the profile resemblance test.
#include "teller/detectors/recurring.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/calendar.h"

namespace wexo::teller::analytics {
namespace {

using merchant_intel::MerchantProfile;
using merchant_intel::ProductInfo;

// Passed to the detector as its "today", so that activity does not depend on the day the tests
// run. Charges ending on 2025-05-03 are 42 days old here, within the monthly window of 45.
constexpr std::chrono::year_month_day kToday{std::chrono::year(2025), std::chrono::June, std::chrono::day(14)};

// A charge on a credit card (a positive amount is spending).
json recurring_charge(std::string date, std::string amount = "9.99", std::string description = "ACME GYM",
            std::string category = "Fitness", std::string tx_type = "card_payment") {
  return {{"date", std::move(date)},
          {"amount", std::move(amount)},
          {"description", std::move(description)},
          {"category", std::move(category)},
          {"tx_type", std::move(tx_type)},
          {"account_type", "credit"},
          {"status", "posted"}};
}

// `charge` of `base` with member `key` set to `value`.
json with(json base, const std::string& key, json value) {
  // The charge is taken by value, so the caller's stays as it was. An absent key is added, a
  // present one overwritten.
  base[key] = std::move(value);
  return base;
}

// Charges of `amount` on the dates.
std::vector<json> charges_on(const std::vector<std::string>& dates, const std::string& amount = "9.99",
                             const std::string& description = "ACME GYM") {
  std::vector<json> txs;
  // The charges keep the order of the dates given, which lets tests pass them unsorted or with
  // unreadable dates.
  for (const std::string& date : dates) txs.push_back(recurring_charge(date, amount, description));
  return txs;
}

// `count` charges `step` days apart, the last on `last`.
std::vector<json> every(int count, int step, const std::string& last, const std::string& description = "ACME GYM") {
  std::vector<std::string> dates;
  // Counts back from the last date, so the list runs from oldest to newest: 6 charges 7 days apart
  // ending on 2025-05-01 start 35 days earlier, on 2025-03-27.
  for (int i = count - 1; i >= 0; --i) dates.push_back(*add_days(last, -static_cast<std::int64_t>(i) * step));
  return charges_on(dates, "9.99", description);
}

MerchantProfile profile(std::string display_name, bool recurring, bool cancellable = true, bool essential = false,
                        std::string category = "Health & Fitness", std::string group = "Gym") {
  MerchantProfile p;
  p.display_name = std::move(display_name);
  p.display_category = std::move(category);
  p.functional_group = std::move(group);
  p.is_essential = essential;
  // Whether a charge recurs and can be cancelled belongs to the product, while being essential
  // belongs to the whole profile. A test that clears the products therefore loses the first two
  // but keeps the third.
  p.products["default"] =
      ProductInfo{"subscription", merchant_intel::MerchantClassification::Cancellable, "", recurring, cancellable};
  return p;
}

// A merchant store of a few profiles, by merchant key.
ProfileLookup profiles(std::map<std::string, MerchantProfile> by_key) {
  // The map is moved into the function object, so the lookup owns its profiles and may outlive the
  // call that made it.
  return [by_key = std::move(by_key)](std::string_view key) -> std::optional<MerchantProfile> {
    // The map is ordered by std::string and cannot be searched with a string_view, hence the copy.
    // Only the exact merchant key finds a profile.
    const auto it = by_key.find(std::string(key));
    if (it == by_key.end()) return std::nullopt;
    return it->second;
  };
}

// With no profile found, the charges alone decide how a group is judged. This is the default for
// the helper and for the group cases below.
const ProfileLookup kNoProfiles = profiles({});

json detect_charges(const std::vector<json>& txs, const ProfileLookup& lookup = kNoProfiles,
            std::chrono::year_month_day today = kToday) {
  return detect_recurring(txs, lookup, today);
}

// The reference points into the result passed in. With a temporary result it is valid only to the
// end of that expression, so copy the record to keep it longer.
const json& charges_of(const json& result) { return result.at("recurring_charges"); }

// ---------------------------------------------------------------------------

TEST(RecurringTest, EmptyInput) {
  const json result = detect_charges({});
  EXPECT_EQ(result, json::parse(R"({"recurring_charges": [], "summary": {"count": 0, "total_active": 0,
      "total_all": 0, "total_annual_cost": "$0.00", "total_monthly_cost": "$0.00"}})"));
  // JSON numbers compare equal across signed and unsigned types, so the comparison above would
  // pass either way; this holds the type itself.
  EXPECT_TRUE(result.at("summary").at("count").is_number_unsigned());
}

TEST(RecurringTest, ThreeMonthlyChargesMakeOneRecord) {
  // The gaps are 31 and 30 days, which is monthly. The next date is the same day of the next
  // calendar month, not a fixed number of days on, and the annual cost is 12 * 9.99 = 119.88.
  const json result = detect_charges(charges_on({"2025-03-03", "2025-04-03", "2025-05-03"}));
  EXPECT_EQ(result, json::parse(R"({"recurring_charges": [{"merchant": "ACME GYM", "amount": "$9.99",
      "frequency": "monthly", "last_charged": "2025-05-03", "next_expected": "2025-06-03", "annual_cost": "$119.88",
      "occurrences": 3, "cancellable": true, "is_essential": false, "is_active": true, "ach_des": "",
      "category": "Fitness", "functional_group": ""}],
      "summary": {"count": 1, "total_active": 1, "total_all": 1, "total_annual_cost": "$119.88",
      "total_monthly_cost": "$9.99"}})"));
}

// The windows come to about one and a half periods: 21 days for a biweekly charge, 45 for a
// monthly one, 548 for an annual one. The weekly case needs six charges, the others three.
TEST(RecurringTest, ActivityWindowOfEachFrequency) {
  const struct {
    const char* name;
    std::vector<json> txs;
    const char* frequency;
    int window;
  } cases[] = {
      {"weekly", every(6, 7, "2025-05-01"), "weekly", 11},
      {"biweekly", every(3, 14, "2025-05-01"), "biweekly", 21},
      {"monthly", charges_on({"2025-03-01", "2025-04-01", "2025-05-01"}), "monthly", 45},
      {"quarterly", every(3, 91, "2025-05-01"), "quarterly", 137},
      {"semiannual", every(3, 182, "2025-05-01"), "semiannual", 275},
      {"annual", charges_on({"2023-05-01", "2024-05-01", "2025-05-01"}), "annual", 548},
  };
  for (const auto& c : cases) {
    // A today before the last charge, on it, on the last day of the window and one day past it.
    // The window includes its last day: a monthly charge is active at 45 days and not at 46.
    for (const int days : {-3, 0, c.window, c.window + 1}) {
      // The days count from 2025-05-01, so every case in the table must have its last charge on
      // that date.
      const auto today = parse_date(*add_days("2025-05-01", days));
      const json result = detect_charges(c.txs, kNoProfiles, *today);
      ASSERT_EQ(charges_of(result).size(), 1u) << c.name;
      const json& record = charges_of(result)[0];
      EXPECT_EQ(record.at("frequency"), c.frequency) << c.name;
      const bool active = days <= c.window;
      EXPECT_EQ(record.at("is_active"), active) << c.name << " " << days;
      // A lapsed charge leaves the count but stays in total_all, which is why the next check
      // expects 1 for all four days.
      EXPECT_EQ(result.at("summary").at("count"), active ? 1 : 0) << c.name << " " << days;
      EXPECT_EQ(result.at("summary").at("total_all"), 1) << c.name;
    }
  }
}

TEST(RecurringTest, ALapsedChargeStaysButLeavesTheTotals) {
  // The latest charge 46 days before today.
  const json result =
      detect_charges(charges_on({"2025-03-03", "2025-04-03", "2025-05-03"}), kNoProfiles, *parse_date("2025-06-18"));
  ASSERT_EQ(charges_of(result).size(), 1u);
  EXPECT_EQ(charges_of(result)[0].at("is_active"), false);
  EXPECT_EQ(result.at("summary"), json::parse(R"({"count": 0, "total_active": 0, "total_all": 1,
      "total_annual_cost": "$0.00", "total_monthly_cost": "$0.00"})"));
}

// Cases that give either no record or one record of the given frequency
// and number of charges.
struct GroupCase {
  const char* name;
  std::vector<json> txs;
  std::optional<std::string> frequency;  // none: no record
  // Checked only when a frequency is expected.
  std::size_t occurrences = 0;
  ProfileLookup lookup = kNoProfiles;
};

// Returns void because ASSERT_EQ leaves the function with a plain return. When it fails, the cases
// after it are not run.
void expect_groups(const std::vector<GroupCase>& cases) {
  for (const GroupCase& c : cases) {
    const json result = detect_charges(c.txs, c.lookup);
    if (!c.frequency) {
      EXPECT_TRUE(charges_of(result).empty()) << c.name << ": " << result.dump();
      continue;
    }
    // Comes before the indexing, since element 0 of an empty constant array is undefined.
    ASSERT_EQ(charges_of(result).size(), 1u) << c.name << ": " << result.dump();
    EXPECT_EQ(charges_of(result)[0].at("frequency"), *c.frequency) << c.name;
    EXPECT_EQ(charges_of(result)[0].at("occurrences"), c.occurrences) << c.name;
  }
}

// Without a profile a group needs three charges, or six when weekly. A profile with a recurring
// product lowers this to two, and lets five weekly charges pass, but one charge is never enough
// because it has no gap.
TEST(RecurringTest, SizeGapsAndFrequency) {
  const ProfileLookup recurring = profiles({{"ACME GYM", profile("Acme Gym", true)}});
  const ProfileLookup not_recurring = profiles({{"ACME GYM", profile("Acme Gym", false)}});
  // Same-day pairs give no gap but their charges count: 03-03 twice, 04-03 and 05-03 have gaps of
  // 31 and 30 and 4 occurrences, where a gap of 0 would pull the mean down to 20.3, in no band.
  // The deviation of the gaps divides by their number less one: 20 and 40 around 30 give the root
  // of 200, 14.1. The spread allowed grows with the mean, from 6 days at a mean of 6 to 10 at a
  // mean of 30.
  expect_groups({
      {"two charges", charges_on({"2025-04-03", "2025-05-03"}), std::nullopt},
      {"two charges of a recurring product", charges_on({"2025-04-03", "2025-05-03"}), "monthly", 2, recurring},
      {"two charges of a product that does not recur", charges_on({"2025-04-03", "2025-05-03"}), std::nullopt, 0,
       not_recurring},
      {"one charge of a recurring product", charges_on({"2025-05-03"}), std::nullopt, 0, recurring},
      {"five weekly charges", every(5, 7, "2025-06-10"), std::nullopt},
      {"six weekly charges", every(6, 7, "2025-06-10"), "weekly", 6},
      {"five weekly charges of a recurring product", every(5, 7, "2025-06-10"), "weekly", 5, recurring},
      {"two charges on one day", charges_on({"2025-03-03", "2025-03-03", "2025-04-03", "2025-05-03"}), "monthly", 4},
      {"all on one day", charges_on({"2025-03-03", "2025-03-03", "2025-03-03"}), std::nullopt},
      {"dates out of order", charges_on({"2025-05-03", "2025-03-03", "2025-04-03"}), "monthly", 3},
      {"a mean gap of 20 days", every(4, 20, "2025-06-01"), std::nullopt},
      {"a mean gap of 10 days", every(7, 10, "2025-06-01"), std::nullopt},
      {"a mean gap of 60 days", every(4, 60, "2025-06-01"), std::nullopt},
      // Gaps 20 and 40 (mean 30, deviation 14.1 > 10); 25 and 35 (7.1) pass.
      {"irregular gaps", charges_on({"2025-03-01", "2025-03-21", "2025-04-30"}), std::nullopt},
      {"gaps within the spread", charges_on({"2025-03-01", "2025-03-26", "2025-04-30"}), "monthly", 3},
      // Gaps 2, 12, 2, 12, 2 around a mean of 6: a deviation of 5.5 is within 6.
      {"weekly gaps within the spread",
       charges_on({"2025-05-01", "2025-05-03", "2025-05-15", "2025-05-17", "2025-05-29", "2025-05-31"}), "weekly", 6},
      // Gaps 1, 13, 1, 13, 1 around 5.8: a deviation of 6.6 is beyond 5.97.
      {"weekly gaps beyond the spread",
       charges_on({"2025-05-01", "2025-05-02", "2025-05-15", "2025-05-16", "2025-05-29", "2025-05-30"}), std::nullopt},
      {"an unreadable date still counts", charges_on({"2025-03-03", "2025-04-03", "2025-05-03", "soon"}), "monthly", 4},
      {"no readable pair", charges_on({"2025-03-03", "later", "never"}), std::nullopt},
  });
}

// The spread is the deviation over the mean, here dividing by the full number of charges: 10, 12
// and 14 have a variance of 8 / 3, a deviation of 1.63 and a spread of 1.63 / 12 = 0.14. For 10,
// 10 and 30 it is 9.43 / 16.67 = 0.57, too uneven for a record.
TEST(RecurringTest, AmountSpread) {
  std::vector<json> steady = charges_on({"2025-03-03"}, "10");
  steady.push_back(recurring_charge("2025-04-03", "12"));
  steady.push_back(recurring_charge("2025-05-03", "14"));
  std::vector<json> spread = charges_on({"2025-03-03", "2025-04-03"}, "10");
  spread.push_back(recurring_charge("2025-05-03", "30"));
  expect_groups({
      {"10, 12 and 14 (spread 0.14)", steady, "monthly", 3},
      {"10, 10 and 30 (spread 0.57)", spread, std::nullopt},
  });
  // The amount shown is the mean of 10, 12 and 14, not the latest charge of 14, and the annual
  // cost follows from it: 12 * 12.00.
  EXPECT_EQ(charges_of(detect_charges(steady))[0].at("amount"), "$12.00");
  EXPECT_EQ(charges_of(detect_charges(steady))[0].at("annual_cost"), "$144.00");
}

TEST(RecurringTest, Selection) {
  // Unchanged, these three charges make one monthly record, so whatever the change does to them
  // decides the case alone.
  const auto three = [](auto change) {
    std::vector<json> txs = charges_on({"2025-03-03", "2025-04-03", "2025-05-03"});
    for (json& tx : txs) tx = change(tx);
    return txs;
  };
  const auto set = [&](std::string key, json value) {
    // The key and value are captured by copy and copied again for each charge, so all three get
    // the same value.
    return three([=](const json& tx) { return with(tx, key, value); });
  };
  const auto described = [&](std::string description) { return set("description", std::move(description)); };
  // Status and category are compared with case, so "Pending" and "tax" are let through, but the
  // type is not: "ATM" is dropped. The irs keyword needs the blank after it, which keeps "IRSX"
  // in. "Payment thank you" marks a payment to a card, except where the text names a biller such
  // as Verizon.
  expect_groups({
      {"pending charges", set("status", "pending"), std::nullopt},
      {"status Pending is not pending", set("status", "Pending"), "monthly", 3},
      {"payments to the card", set("amount", "-9.99"), std::nullopt},
      {"no date", three([](json tx) {
         // A missing date and an empty one, tested next, are both dropped before grouping; an
         // unreadable date is kept, as the group cases above show.
         tx.erase("date");
         return tx;
       }),
       std::nullopt},
      {"an empty date", set("date", ""), std::nullopt},
      {"category Income", set("category", "Income"), std::nullopt},
      {"category Transfers & Fees", set("category", "Transfers & Fees"), std::nullopt},
      {"category Tax", set("category", "Tax"), std::nullopt},
      {"category tax is another category", set("category", "tax"), "monthly", 3},
      {"type check", set("tx_type", "check"), std::nullopt},
      {"type ATM in capitals", set("tx_type", "ATM"), std::nullopt},
      {"type wire", set("tx_type", "wire"), std::nullopt},
      {"type loan_payment", set("tx_type", "loan_payment"), "monthly", 3},
      {"payroll", described("ACME GYM PAYROLL"), std::nullopt},
      {"irs with a blank", described("IRS USATAXPYMT"), std::nullopt},
      {"irs without a blank", described("FIRST IRSX GYM"), "monthly", 3},
      {"dividend", described("ACME GYM DIVIDEND"), std::nullopt},
      {"payment thank you", described("ACME GYM PAYMENT THANK YOU"), std::nullopt},
      {"payment thank you to verizon", described("VERIZON PAYMENT THANK YOU"), "monthly", 3},
      {"a bill payment for insurance", described("ACME INSURANCE BILL PAYMENT"), "monthly", 3},
      {"no merchant key", described("####"), std::nullopt},
      {"no description", three([](json tx) {
         // A missing description, or one that is a number, gives no merchant key. The charge is
         // skipped without an exception.
         tx.erase("description");
         return tx;
       }),
       std::nullopt},
      {"a description that is no text", set("description", 7), std::nullopt},
  });
}

TEST(RecurringTest, GroupsByMerchantKey) {
  // Both spellings have the key NETFLIX. Neither has three charges by itself, so the record
  // appears only if they are merged, and the single charge of the other club makes none.
  std::vector<json> txs = charges_on({"2025-03-03", "2025-05-03"}, "9.99", "NETFLIX.COM");
  txs.push_back(recurring_charge("2025-04-03", "9.99", "NETFLIX"));
  txs.push_back(recurring_charge("2025-04-05", "20.00", "OTHER CLUB"));
  const json result = detect_charges(txs);
  ASSERT_EQ(charges_of(result).size(), 1u) << result.dump();
  EXPECT_EQ(charges_of(result)[0].at("merchant"), "NETFLIX");
  EXPECT_EQ(charges_of(result)[0].at("occurrences"), 3);
}

// Classification: essential, cancellable and category.
struct ClassCase {
  const char* name;
  std::vector<json> txs;
  ProfileLookup lookup;
  bool essential;
  bool cancellable;
  const char* category;
  const char* functional_group;
};

TEST(RecurringTest, Classification) {
  // Amount and dates are the same in all cases, so that only the description, category, type and
  // profile can change the classification.
  const auto three = [](std::string description, std::string category, std::string tx_type = "card_payment") {
    std::vector<json> txs;
    for (const char* date : {"2025-03-03", "2025-04-03", "2025-05-03"}) {
      txs.push_back(recurring_charge(date, "50.00", description, category, tx_type));
    }
    return txs;
  };
  // With no product to read, the record takes essential, category and group from the profile, and
  // being essential it is not cancellable.
  MerchantProfile no_products = profile("Acme Gym", true, true, true, "Utilities & Phone", "Power");
  no_products.products.clear();
  // The product "default" is not cancellable and "zz monthly" is. The case expects false, so the
  // product first in name order must be the one used.
  MerchantProfile two_products = profile("Acme Gym", false, false, false);
  two_products.products["zz monthly"] =
      ProductInfo{"", merchant_intel::MerchantClassification::Cancellable, "", true, true};
  // An essential category of the charge outranks a profile that says otherwise: the record is
  // essential and not cancellable. The charge's category is then kept over "Entertainment" but
  // gives way to "Insurance", itself essential, and the group still comes from the profile. A
  // profile with an empty or unlike name is treated as absent, so its category and group are not
  // used either. Without a profile, a loan payment, a bill keyword or a card-payment phrase makes
  // the charge essential, and an empty category shows as "Uncategorized".
  const ClassCase cases[] = {
      {"no profile", three("ACME GYM", "Fitness"), kNoProfiles, false, true, "Fitness", ""},
      {"no profile, no category", three("ACME GYM", ""), kNoProfiles, false, true, "Uncategorized", ""},
      {"no profile, a loan payment", three("ACME GYM", "Fitness", "loan_payment"), kNoProfiles, true, false, "Fitness",
       ""},
      {"no profile, a bill keyword", three("ACME MORTGAGE CO", "Fitness"), kNoProfiles, true, false, "Fitness", ""},
      {"no profile, a card-payment phrase", three("CHASE EPAY 1234", "Fitness"), kNoProfiles, true, false, "Fitness",
       ""},
      {"an essential category against the profile", three("ACME GYM", "Utilities & Phone"),
       profiles({{"ACME GYM", profile("Acme Gym", true, true, false, "Entertainment")}}), true, false,
       "Utilities & Phone", "Gym"},
      {"an essential category, the profile's essential category", three("ACME GYM", "Utilities & Phone"),
       profiles({{"ACME GYM", profile("Acme Gym", true, true, false, "Insurance")}}), true, false, "Insurance", "Gym"},
      {"an essential category without a profile", three("ACME GYM", "Housing"), kNoProfiles, true, false, "Housing",
       ""},
      {"the profile decides", three("ACME GYM", "Fitness"),
       profiles({{"ACME GYM", profile("Acme Gym", true, false, true, "Health & Fitness")}}), true, false,
       "Health & Fitness", "Gym"},
      {"a profile without products", three("ACME GYM", "Fitness"), profiles({{"ACME GYM", no_products}}), true, false,
       "Utilities & Phone", "Power"},
      {"the first product in name order", three("ACME GYM", "Fitness"), profiles({{"ACME GYM", two_products}}), false,
       false, "Health & Fitness", "Gym"},
      {"a profile with an empty display name", three("ACME GYM", "Fitness"),
       profiles({{"ACME GYM", profile("", true, false, true)}}), false, true, "Fitness", ""},
      // "ACME FITNESS CLUB" shares 5 of 17 leading characters with "ACME GYM".
      {"a profile that does not resemble the key", three("ACME GYM", "Fitness"),
       profiles({{"ACME GYM", profile("Acme Fitness Club", true, false, true)}}), false, true, "Fitness", ""},
      {"a profile whose name the key starts with", three("ACME GYM", "Fitness"),
       profiles({{"ACME GYM", profile("Acme", true, false, true)}}), true, false, "Health & Fitness", "Gym"},
  };
  for (const ClassCase& c : cases) {
    const json result = detect_charges(c.txs, c.lookup);
    ASSERT_EQ(charges_of(result).size(), 1u) << c.name;
    const json& record = charges_of(result)[0];
    EXPECT_EQ(record.at("is_essential"), c.essential) << c.name;
    EXPECT_EQ(record.at("cancellable"), c.cancellable) << c.name;
    EXPECT_EQ(record.at("category"), c.category) << c.name;
    EXPECT_EQ(record.at("functional_group"), c.functional_group) << c.name;
  }
}

TEST(RecurringTest, ClassificationFollowsTheEarliestCharge) {
  // The earliest charge is second in the list and the only one not in Housing, so taking the first
  // listed or the most frequent category would fail.
  std::vector<json> txs = {recurring_charge("2025-05-03", "50", "ACME GYM", "Housing"),
                           recurring_charge("2025-03-03", "50", "ACME GYM", "Fitness"),
                           recurring_charge("2025-04-03", "50", "ACME GYM", "Housing")};
  // A copy, because the result is a temporary that ends with this statement.
  const json record = charges_of(detect_charges(txs))[0];
  EXPECT_EQ(record.at("category"), "Fitness");
  EXPECT_EQ(record.at("is_essential"), false);
}

TEST(RecurringTest, AchDescriptorOfTheFirstChargeThatHasOne) {
  // In date order the March charge has no descriptor, April has AUTOPAY and May has PAYMENT. The
  // list starts with May, so using the input order would give the wrong one. All three must share
  // one merchant key, or no group would reach three charges.
  std::vector<json> txs = {recurring_charge("2025-05-03", "50", "ACME GYM DES:PAYMENT ID:1"),
                           recurring_charge("2025-03-03", "50", "ACME GYM"),
                           recurring_charge("2025-04-03", "50", "ACME GYM DES:AUTOPAY ID:1")};
  EXPECT_EQ(charges_of(detect_charges(txs))[0].at("ach_des"), "AUTOPAY");
}

TEST(RecurringTest, AnUnreadableLatestDateMakesTheChargeInactive) {
  // Dates are ordered as text, so "2025-05-03x" comes after "2025-05-03" and is the latest. The
  // readable dates still give the monthly rhythm.
  const json result = detect_charges(charges_on({"2025-03-03", "2025-04-03", "2025-05-03", "2025-05-03x"}));
  ASSERT_EQ(charges_of(result).size(), 1u);
  const json& record = charges_of(result)[0];
  EXPECT_EQ(record.at("last_charged"), "2025-05-03x");
  // With no readable latest date there is nothing to count from, so the next date is empty and the
  // charge inactive.
  EXPECT_EQ(record.at("next_expected"), "");
  EXPECT_EQ(record.at("is_active"), false);
}

TEST(RecurringTest, AFutureChargeIsActive) {
  // The last charge is 81 days after today. Only age beyond the window makes a charge inactive,
  // not distance into the future.
  const json result = detect_charges(charges_on({"2025-07-03", "2025-08-03", "2025-09-03"}));
  EXPECT_EQ(charges_of(result)[0].at("is_active"), true);
}

TEST(RecurringTest, DearestFirstAndTheTotalsOfTheRunningOnes) {
  std::vector<json> txs = charges_on({"2025-03-03", "2025-04-03", "2025-05-03"}, "10.00", "CHEAP CLUB");
  for (const json& tx : charges_on({"2025-03-05", "2025-04-05", "2025-05-05"}, "15.00", "DEAR CLUB")) txs.push_back(tx);
  // Lapsed by about a year, yet first in the list: its annual cost of 1188.00 is the highest, and
  // activity plays no part in the order.
  for (const json& tx : charges_on({"2024-03-05", "2024-04-05", "2024-05-05"}, "99.00", "OLD CLUB")) txs.push_back(tx);
  // The helper always charges 9.99, so the amount is replaced here. Six charges are the least a
  // weekly group needs, and 52 * 3.333 = 173.316 is shown as $173.32.
  for (const json& tx : every(6, 7, "2025-06-12", "WEEKLY BOX")) txs.push_back(with(tx, "amount", "3.333"));
  const json result = detect_charges(txs);
  std::vector<std::string> order;
  for (const json& record : charges_of(result)) order.push_back(record.at("merchant"));
  EXPECT_EQ(order, (std::vector<std::string>{"OLD CLUB", "DEAR CLUB", "WEEKLY BOX", "CHEAP CLUB"}));
  // 173.32 + 180.00 + 120.00: the two-decimal costs are what is summed.
  EXPECT_EQ(charges_of(result)[2].at("annual_cost"), "$173.32");
  // The old club is in total_all only. The monthly total is the annual one over 12: 473.32 / 12 =
  // 39.44.
  EXPECT_EQ(result.at("summary"), json::parse(R"({"count": 3, "total_active": 3, "total_all": 4,
      "total_annual_cost": "$473.32", "total_monthly_cost": "$39.44"})"));
}

TEST(RecurringTest, AskTheStoreOncePerGroupOfAtLeastTwo) {
  std::map<std::string, int> asked;
  // Holds the map by reference, so it must not be called after the map is gone. Finding no profile
  // leaves the three charges to qualify by themselves.
  const ProfileLookup counting = [&](std::string_view key) -> std::optional<MerchantProfile> {
    ++asked[std::string(key)];
    return std::nullopt;
  };
  std::vector<json> txs = charges_on({"2025-03-03", "2025-04-03", "2025-05-03"});
  // A single charge can never make a record, whatever its profile says, so its key must not be
  // looked up.
  txs.push_back(recurring_charge("2025-05-01", "4", "LONE SHOP"));
  (void)detect_charges(txs, counting);
  // Comparing the whole map catches both a repeated question and a question about another key.
  EXPECT_EQ(asked, (std::map<std::string, int>{{"ACME GYM", 1}}));
}

// A name that starts the key, or a key that starts the name, is accepted however short: "Net"
// passes with 3 of 7 characters. An empty name would be a prefix of everything and is refused. The
// counts in the remarks are the shared leading characters over the length of the longer text:
// "Blue Bottle Cafe" shares "BLUE BOTTLE C", 13 of 18.
TEST(RecurringTest, ProfileResemblesKey) {
  const struct {
    const char* name;
    const char* key;
    bool accepted;
  } cases[] = {
      {"Netflix", "NETFLIX", true},
      {"Netflix", "NETFLIX COM", true},  // the name is a prefix of the key
      {"Net", "NETFLIX", true},
      {"Netflix Streaming Svc", "NETFLIX", true},        // the key is a prefix of the name
      {"Disney+", "DISNEY PLUS", false},                 // 6 of 11
      {"Acme Gyms", "ACME GYMX", true},                  // 8 of 9
      {"Acme Gymnasium", "ACME GYMX", false},            // 8 of 14
      {"Blue Bottles", "BLUE BOTTLE COFFEE", false},     // 11 of 18 is 0.61
      {"Blue Bottle Cafe", "BLUE BOTTLE COFFEE", true},  // 13 of 18 is 0.72
      {"Acme Gymnasium Club", "ACME GYM", true},         // the key is a prefix of the name
      {"", "NETFLIX", false},
      {"netflix", "NETFLIX", true},
      {"Café Rio", "CAFé RIO", true},  // only A-Z change case
      {"Café", "CAFè", false},
  };
  for (const auto& c : cases) EXPECT_EQ(profile_resembles_key(c.name, c.key), c.accepted) << c.name << " / " << c.key;
}

}  // namespace
}  // namespace wexo::teller::analytics
