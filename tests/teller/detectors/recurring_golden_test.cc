// The recurring charges, income streams and duplicate services of the
// synthetic ledger with the recurring series (recurring_series.h), with the
// profiles of the compiled-in merchant seed, on the ledger's "today".
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "merchant/merchant_fixture.h"
#include "teller/detectors/duplicate_services.h"
#include "teller/detectors/fees_series.h"  // ledger_values
#include "teller/detectors/income_streams.h"
#include "teller/detectors/recurring.h"
#include "teller/detectors/recurring_series.h"
#include "teller/merchant_intel/cascade.h"
#include "teller/merchant_intel/seed.h"

namespace wexo::teller::analytics {
namespace {

// A store of the seed's profiles alone, apart from the process-wide one
// (which other tests may change).
const merchant_intel::SeedStore& seed_store() {
  static const merchant_intel::SeedStore store = [] {
    Result<std::string> text = merchant_intel::deobfuscate_seed();
    EXPECT_TRUE(text.ok());
    return testing::store_of(text ? json::parse(*text).get<std::vector<json>>() : std::vector<json>{});
  }();
  return store;
}

const ProfileLookup kSeed = [](std::string_view key) { return merchant_intel::full_lookup(seed_store(), key).profile; };

const std::vector<json>& recurring_values() {
  static const std::vector<json> values = testing::ledger_values(testing::make_recurring_ledger());
  return values;
}

// One charge record in one line.
std::string line_of(const json& c) {
  std::string text;
  for (const char* key : {"merchant", "frequency", "amount", "annual_cost", "last_charged", "next_expected", "category",
                          "functional_group", "ach_des"}) {
    text += c.at(key).get<std::string>() + " | ";
  }
  text += std::to_string(c.at("occurrences").get<unsigned>());
  for (const char* key : {"is_active", "is_essential", "cancellable"}) {
    text += c.at(key).get<bool>() ? std::string(" ") + key : std::string();
  }
  return text;
}

TEST(RecurringGoldenTest, RecurringCharges) {
  const json result = detect_recurring(recurring_values(), kSeed, testing::kLedgerToday);
  std::vector<std::string> lines;
  for (const json& c : result.at("recurring_charges")) lines.push_back(line_of(c));
  // merchant | frequency | amount | annual_cost | last_charged | next_expected | category | functional_group |
  // ach_des | occurrences, then the flags that are true. The checks, the transfers, the card payments, the
  // payroll, the one-off and same-day charges and the kiosk's uneven visits make no record; PG&E's profile
  // ("Pacific Gas and Electric") does not resemble its key and is ignored.
  const std::vector<std::string> expected = {
      "OAKWOOD APTS | monthly | $1450.00 | $17400.00 | 2025-06-03 | 2025-07-03 | Housing |  |  | 18 is_active "
      "is_essential",
      "SAFEWAY SAN | weekly | $95.00 | $4940.00 | 2025-06-09 | 2025-06-16 | Groceries | Supermarket |  | 70 is_active "
      "cancellable",
      "BISTRO 22 | weekly | $30.00 | $1560.00 | 2025-06-12 | 2025-06-19 | Food & Dining |  |  | 70 is_active "
      "cancellable",
      "PG&E WEB | monthly | $110.00 | $1320.00 | 2025-05-20 | 2025-06-20 | Utilities & Phone |  |  | 17 is_active "
      "is_essential",
      "GREEN ACRES CSA | weekly | $24.00 | $1248.00 | 2025-06-14 | 2025-06-21 | Groceries |  |  | 16 is_active "
      "cancellable",
      "SHELL OIL | biweekly | $42.00 | $1092.00 | 2025-06-08 | 2025-06-22 | Transportation | Gas Station |  | 35 "
      "is_active cancellable",
      "TARGET | monthly | $60.00 | $720.00 | 2025-06-14 | 2025-07-14 | Shopping | Department Store |  | 18 is_active "
      "cancellable",
      "SPRINGFIELD WATER BILL | quarterly | $85.00 | $340.00 | 2025-04-12 | 2025-07-12 | Utilities & Phone |  |  | 6 "
      "is_active is_essential",
      "ADOBE | annual | $239.88 | $239.88 | 2025-06-12 | 2026-06-12 | Software & Subscriptions | Creative Software |  "
      "| 2 is_active cancellable",
      "HULU | monthly | $17.99 | $215.88 | 2025-05-18 | 2025-06-18 | Entertainment | Video Streaming |  | 17 is_active "
      "cancellable",
      "NETFLIX | monthly | $15.49 | $185.88 | 2025-06-10 | 2025-07-10 | Entertainment | Video Streaming |  | 18 "
      "is_active cancellable",
      // 12 charges of 10.99 and 6 of 11.99.
      "SPOTIFY | monthly | $11.32 | $135.88 | 2025-06-04 | 2025-07-04 | Entertainment | Music Streaming |  | 18 "
      "is_active cancellable",
      "NORDVPN | annual | $99.00 | $99.00 | 2025-02-20 | 2026-02-20 | Software & Subscriptions | VPN |  | 2 is_active "
      "cancellable",
      "PEACOCK | monthly | $5.99 | $71.88 | 2024-08-27 | 2024-09-27 | Entertainment | Video Streaming |  | 8 "
      "cancellable",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(result.at("summary"), json::parse(R"({"count": 13, "total_active": 13, "total_all": 14,
      "total_annual_cost": "$29496.52", "total_monthly_cost": "$2458.04"})"));
}

// One stream in one line.
std::string line_of(const simulator::IncomeStream& s) {
  char amount[32];
  std::snprintf(amount, sizeof amount, "%.2f", s.amount);
  char confidence[16];
  std::snprintf(confidence, sizeof confidence, "%.2f", static_cast<double>(s.confidence));
  return s.merchant + " | " + amount + " | " + s.frequency + " | " +
         (s.day_of_month ? std::to_string(*s.day_of_month) : "-") + " | " + s.last_date + " | " + s.next_expected +
         " | " + confidence;
}

TEST(RecurringGoldenTest, IncomeStreams) {
  const struct {
    const char* name;
    finance::IncomeOverrides tokens;
    std::vector<std::string> streams;
  } cases[] = {
      // ACME's pay on the 1st and 15th averages 15 days. VENMO's cash-outs are a transfer
      // service's; the tenant's transfers count only as a manual income source.
      {"no manual income",
       {},
       {"ACME | 2500.00 | biweekly | - | 2025-06-01 | 2025-06-15 | 0.95",
        "SSA TREAS 310 | 1320.00 | monthly | 3 | 2025-06-03 | 2025-07-03 | 0.95",
        "RIVERSIDE CLINIC | 850.00 | biweekly | - | 2025-06-06 | 2025-06-20 | 0.95"}},
      {"the tenant as a manual income source",
       {"TENANT GARCIA"},
       {"ACME | 2500.00 | biweekly | - | 2025-06-01 | 2025-06-15 | 0.95",
        "SSA TREAS 310 | 1320.00 | monthly | 3 | 2025-06-03 | 2025-07-03 | 0.95",
        "TENANT GARCIA | 1100.00 | monthly | 2 | 2025-06-02 | 2025-07-02 | 0.95",
        "RIVERSIDE CLINIC | 850.00 | biweekly | - | 2025-06-06 | 2025-06-20 | 0.95"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    for (const auto& s : simulator::detect_income_streams(recurring_values(), c.tokens, kSeed))
      lines.push_back(line_of(s));
    EXPECT_EQ(lines, c.streams) << c.name;
  }
}

TEST(RecurringGoldenTest, DuplicateServices) {
  // PEACOCK, also "Video Streaming", stopped in 2024 and stays out.
  const json recurring = detect_recurring(recurring_values(), kSeed, testing::kLedgerToday);
  EXPECT_EQ(detect_duplicate_services_with(recurring_values(), &recurring), json::parse(R"({"count": 1,
      "duplicate_groups": [{"category": "Entertainment", "functional_group": "Video Streaming",
      "potential_savings": "$185.88", "services": [
      {"amount": "$17.99", "annual_cost": "$215.88", "frequency": "monthly", "merchant": "HULU"},
      {"amount": "$15.49", "annual_cost": "$185.88", "frequency": "monthly", "merchant": "NETFLIX"}]}]})"));
}

}  // namespace
}  // namespace wexo::teller::analytics
