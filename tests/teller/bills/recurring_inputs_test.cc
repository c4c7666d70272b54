// The recurring-expense inputs of a stored ledger on a fixed "today": which
// charges look like bills, the billing period and its rhythm, the amount's
// variability, how recent the last charge must be, and the profile's facts.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/calendar.h"
#include "common/text.h"
#include "teller/analytics/merchant.h"
#include "teller/bills/recurring_inputs.h"
#include "teller/cache/transactions.h"
#include "teller/store_fixture.h"

namespace wexo {
namespace {

namespace bills = teller::bills_calendar;
using teller::merchant_intel::BillingFrequency;
using teller::merchant_intel::MerchantProfile;
using testing::store_exec;

constexpr const char* kInputsToday = "2024-06-15";

std::chrono::year_month_day date(const std::string& text) { return *parse_date(text); }
std::string input_day(int offset) { return *add_days(kInputsToday, offset); }

class RecurringInputsTest : public testing::StoreTest {
 protected:
  // Tests also call this directly to start a case on an empty ledger. It does not reset the
  // members below, so profiles_, lookups_ and next_ carry over from case to case. The base call
  // comes first because the account goes into the store it prepares.
  void SetUp() override {
    StoreTest::SetUp();
    store_exec("INSERT INTO cached_accounts (id, name, account_type) VALUES ('chk', 'Checking', 'depository')");
  }

  // A charge (money out of the checking account) with `description`.
  void charge(const std::string& description, const std::string& when, const std::string& amount,
              const std::string& status = "posted") {
    // The counter gives each charge its own id, so charges equal in merchant, date and amount stay
    // separate rows.
    teller::CachedTransaction tx = testing::make_tx("t" + std::to_string(++next_), "chk", amount, when, status);
    tx.description = description;
    teller::cache::upsert_transactions({tx});
    last_id_ = tx.id;
  }
  // Applies to the most recent charge only, so it must follow each charge() that needs a category.
  void categorise_last(const std::string& category) {
    store_exec("INSERT INTO transaction_intelligence (tx_id, category) VALUES ('" + last_id_ + "', '" + category +
               "')");
  }

  std::vector<json> inputs() {
    // Stands in for the profile lookup: it answers from profiles_, gives nothing for an unknown
    // merchant, and counts the calls for each key.
    return bills::build_seed_recurring_expense_inputs(date(kInputsToday), [this](std::string_view key) {
      ++lookups_[std::string(key)];
      const auto it = profiles_.find(std::string(key));
      return it == profiles_.end() ? std::nullopt : std::optional<MerchantProfile>(it->second);
    });
  }

  // The recurring mark sits on a product, not on the profile itself. Tests vary the confidence
  // and, where needed, set a billing frequency on the result.
  static MerchantProfile recurring_profile(float confidence) {
    MerchantProfile profile;
    profile.display_name = "Stream Co";
    profile.confidence = confidence;
    profile.products["default"].is_recurring = true;
    return profile;
  }

  std::map<std::string, MerchantProfile> profiles_;
  std::map<std::string, int> lookups_;
  int next_ = 0;
  std::string last_id_;
};

TEST_F(RecurringInputsTest, MedianGap) {
  struct Case {
    const char* name;
    std::vector<std::string> dates;
    std::optional<std::int64_t> gap;
  };
  // The first row has gaps of 30, 31, 28 and 30 days, whose median is 30. With an even number of
  // gaps the upper middle one is taken, so 7 and 14 give 14. Gaps of zero are dropped first, so
  // two charges on one day give no period by themselves.
  const Case cases[] = {
      {"four gaps", {"2024-01-01", "2024-01-31", "2024-03-02", "2024-03-30", "2024-04-29"}, 30},
      {"upper middle", {"2024-01-01", "2024-01-08", "2024-01-22"}, 14},
      {"one date", {"2024-01-01"}, std::nullopt},
      {"same day only", {"2024-01-01", "2024-01-01"}, std::nullopt},
      {"same-day gap dropped", {"2024-01-01", "2024-01-01", "2024-01-08"}, 7},
  };
  for (const Case& c : cases) {
    std::vector<std::chrono::year_month_day> dates;
    for (const std::string& d : c.dates) dates.push_back(date(d));
    EXPECT_EQ(bills::derive_frequency_days(dates), c.gap) << c.name;
  }
}

TEST_F(RecurringInputsTest, MonthlyAutopayGivesOneInput) {
  // The gaps are 31 and 30 days, and the upper middle one makes the period 31.
  for (const char* when : {"2024-03-05", "2024-04-05", "2024-05-05"}) charge("ACME POWER AUTOPAY", when, "-80.00");
  const std::vector<json> found = inputs();
  ASSERT_EQ(found.size(), 1u);
  // The expected key and title come from the same helpers as the code, so this test does not
  // depend on how a merchant name is normalized.
  const std::string key = teller::analytics::normalize_merchant("ACME POWER AUTOPAY");
  // The amount turns positive, and with no profile for the merchant the confidence is 0.75.
  EXPECT_EQ(found[0], (json{{"merchant_key", key},
                            {"title", title_case_words(key)},
                            {"expected_amount", 80.0},
                            {"last_date", "2024-05-05"},
                            {"frequency_days", 31},
                            {"confidence", 0.75}}));
  EXPECT_EQ(lookups_[key], 1) << "one lookup per merchant, however many charges";
}

TEST_F(RecurringInputsTest, ChargesThatDoNotCount) {
  struct Case {
    const char* name;
    std::vector<std::string> dates;
    std::string amount;
    std::string status;
  };
  // Each row breaks one condition for a charge on the checking account: a rhythm of 7 days, a
  // status other than posted, or a positive amount, which is money coming in. The last row has
  // three charges with gaps of 29 and 31 days, but they fall in only two calendar months, April
  // and May.
  const Case cases[] = {
      {"three weekly charges", {input_day(-15), input_day(-8), input_day(-1)}, "-9.99", "posted"},
      {"pending charges", {"2024-03-05", "2024-04-05", "2024-05-05"}, "-80.00", "pending"},
      {"deposits", {"2024-03-05", "2024-04-05", "2024-05-05"}, "80.00", "posted"},
      {"two monthly entries", {"2024-04-01", "2024-04-30", "2024-05-31"}, "-50.00", "posted"},
  };
  for (const Case& c : cases) {
    SetUp();  // each case on an empty ledger
    for (const std::string& when : c.dates) charge("GYM MEMBERSHIP", when, c.amount, c.status);
    EXPECT_EQ(inputs().size(), 0u) << c.name;
  }
}

// An imported charge on an imported card is a bill like a bank's, titled
// with the name its file gives it rather than a profile's.
TEST_F(RecurringInputsTest, ImportedChargesAreBillsUnderTheirOwnNames) {
  // The profile's display name is Stream Co, so the title check below can tell whether the file's
  // name or the profile's was used.
  profiles_[teller::analytics::normalize_merchant("Keystone Mutual Auto Insurance")] = recurring_profile(0.9f);
  // The charges fall 88, 58 and 28 days before today, oldest first and 30 days apart.
  for (int month = 3; month >= 1; --month) {
    teller::CachedTransaction tx =
        testing::make_tx("imp_" + std::to_string(month), "import:Household Visa", "142.60", input_day(-30 * month + 2));
    tx.description = "Keystone Mutual Auto Insurance";
    // Marks the row as imported. Its amount is positive, yet on this card it counts as money
    // spent, where the same sign on the checking account is a deposit.
    tx.source_type = "import";
    teller::cache::upsert_transactions({tx});
  }
  const auto found = inputs();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["title"], "Keystone Mutual Auto Insurance");
  EXPECT_EQ(found[0]["expected_amount"], 142.6) << "a card's positive amount is its charge";
}

TEST_F(RecurringInputsTest, WindowStartsFourHundredDaysBack) {
  // An annual bill: two charges a year apart, the older on the window's first day.
  profiles_[teller::analytics::normalize_merchant("DOMAIN RENEWAL")] = [] {
    MerchantProfile p = recurring_profile(0.9f);
    p.billing_frequency = BillingFrequency::Annual;
    return p;
  }();
  // The two dates are exactly 365 days apart, and -400 is still inside the window. With an annual
  // profile two charges are enough.
  charge("DOMAIN RENEWAL", input_day(-400), "-12.00");
  charge("DOMAIN RENEWAL", input_day(-35), "-12.00");
  auto found = inputs();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["frequency_days"], 365);
  EXPECT_EQ(found[0]["title"], "Stream Co");

  // The ledger is emptied but the annual profile stays in profiles_. Both charges move back one
  // day, which keeps the gap at 365, so only the window's edge can change the outcome.
  SetUp();
  charge("DOMAIN RENEWAL", input_day(-401), "-12.00");
  charge("DOMAIN RENEWAL", input_day(-36), "-12.00");
  // With the older charge out of the window a single one is left, and one date has no gap to take
  // a period from.
  EXPECT_EQ(inputs().size(), 0u) << "a charge a day older than the window is not used";
}

TEST_F(RecurringInputsTest, ProfileConfidenceDecidesForDiscretionaryCategories) {
  struct Case {
    const char* name;
    float confidence;
    std::size_t inputs;
  };
  // For a category like Shopping a recurring profile counts only with enough confidence, and the
  // limit lies above 0.8 and no higher than 0.9.
  const Case cases[] = {{"confidence 0.8", 0.8f, 0}, {"confidence 0.9", 0.9f, 1}};
  for (const Case& c : cases) {
    SetUp();  // each case on an empty ledger
    // Replaces the previous case's profile, which SetUp does not clear.
    profiles_[teller::analytics::normalize_merchant("STREAMCO")] = recurring_profile(c.confidence);
    for (const char* when : {"2024-03-05", "2024-04-05", "2024-05-05"}) {
      charge("STREAMCO", when, "-15.00");
      // Each charge needs its own classification, since one row covers one transaction.
      categorise_last("Shopping");
    }
    EXPECT_EQ(inputs().size(), c.inputs) << c.name;
  }
}

// A charge with no bill keyword and no profile is a bill by its stored
// classification alone; an empty one counts as none.
TEST_F(RecurringInputsTest, TheClassificationsCategoryMakesABill) {
  struct Case {
    const char* name;
    const char* category;  // nullptr: no classification
    std::size_t inputs;
  };
  const Case cases[] = {
      {"housing", "Housing", 1}, {"insurance", "Insurance", 1}, {"empty", "", 0}, {"none", nullptr, 0}};
  for (const Case& c : cases) {
    SetUp();  // each case on an empty ledger
    for (const char* when : {"2024-03-01", "2024-04-01", "2024-05-01"}) {
      charge("OAK STREET LLC", when, "-1200.00");
      // The empty category still writes a classification row, while nullptr writes none. The two
      // are different states of the store with the same result.
      if (c.category) categorise_last(c.category);
    }
    EXPECT_EQ(inputs().size(), c.inputs) << c.name;
  }
}

TEST_F(RecurringInputsTest, VariabilityCeilingFollowsTheCategory) {
  struct Case {
    const char* name;
    const char* category;
    std::vector<const char*> amounts;
    std::size_t inputs;
  };
  // One larger charge among tens decides. A last charge of 25, with a mean of 13.75, is too uneven
  // without a category but passes as Housing. At 20, with a mean of 12.5, it passes without one.
  const Case cases[] = {
      {"uncategorized 10,10,10,25", "", {"-10", "-10", "-10", "-25"}, 0},
      {"housing 10,10,10,25", "Housing", {"-10", "-10", "-10", "-25"}, 1},
      {"uncategorized 10,10,10,20", "", {"-10", "-10", "-10", "-20"}, 1},
  };
  const char* dates[] = {"2024-02-05", "2024-03-05", "2024-04-05", "2024-05-05"};
  for (const Case& c : cases) {
    SetUp();  // each case on an empty ledger
    // Dates and amounts are paired by index, so each row must list four amounts.
    for (std::size_t i = 0; i < 4; ++i) {
      charge("CITY WATER AUTOPAY", dates[i], c.amounts[i]);
      // Here an empty category means that no classification is written, unlike in the test above.
      // The charges then count as bills through AUTOPAY in their description.
      if (*c.category) categorise_last(c.category);
    }
    EXPECT_EQ(inputs().size(), c.inputs) << c.name;
  }
}

TEST_F(RecurringInputsTest, LastChargeMustBeRecent) {
  struct Case {
    const char* name;
    int last_offset;
    std::size_t inputs;
  };
  // The last charge may be up to 60 days old, both for this monthly bill and with that day
  // included.
  const Case cases[] = {{"60 days ago", -60, 1}, {"61 days ago", -61, 0}};
  for (const Case& c : cases) {
    SetUp();  // each case on an empty ledger
    profiles_[teller::analytics::normalize_merchant("INSURE CO")] = [] {
      // A profile of confidence 0 is still used for its recurring mark, and the input then gets a
      // confidence of 0.7.
      MerchantProfile p = recurring_profile(0);
      p.billing_frequency = BillingFrequency::Monthly;
      return p;
    }();
    // Charges run from oldest to newest. With the last at -60 they fall on -120, -90 and -60, well
    // inside the 400 days, so only the age of the last one matters.
    for (int back : {60, 30, 0}) charge("INSURE CO", input_day(c.last_offset - back), "-100.00");
    auto found = inputs();
    ASSERT_EQ(found.size(), c.inputs) << c.name;
    // The second case finds nothing, so there is no element to look at.
    if (!found.empty()) {
      EXPECT_EQ(found[0]["confidence"], 0.7) << "a profile of confidence 0";
    }
  }
}

}  // namespace
}  // namespace wexo
