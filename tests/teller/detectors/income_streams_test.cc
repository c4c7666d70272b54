// Income streams: which deposits count, the repeats, the frequency, the
// median, the confidence, the day of the month, and the order.
#include "teller/detectors/income_streams.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/calendar.h"

namespace wexo::teller::simulator {
namespace {

using merchant_intel::MerchantClassification;
using merchant_intel::MerchantProfile;
using merchant_intel::ProductInfo;

// Lists of JSON deposits run through detect_income_streams, together with manual income sources
// and a merchant lookup, and the resulting streams are compared field by field. The deposit helper
// supplies a payroll deposit to a checking account unless told otherwise, so a row spells out only
// what it varies. Most behaviour sits in one table of cases that expect one stream or none; two
// further tests cover the order of several streams and how often the lookup is asked.
json deposit(std::string date, std::string amount, std::string description = "ACME CORP DES:PAYROLL",
             std::string tx_type = "ach", std::string account_type = "checking") {
  // Pairs that each start with a string become a JSON object. Nothing is validated here, which
  // lets rows pass malformed dates and amounts with fractions of a cent.
  return {{"date", std::move(date)},
          {"amount", std::move(amount)},
          {"description", std::move(description)},
          {"tx_type", std::move(tx_type)},
          {"account_type", std::move(account_type)}};
}

// Knows no merchant, so deposits are judged by their own members alone. It is the default wherever
// a case gives no lookup.
const analytics::ProfileLookup kNoProfiles = [](std::string_view) { return std::optional<MerchantProfile>(); };

// A store where `key` is a merchant whose one product has `classification`.
analytics::ProfileLookup profile_of(std::string key, MerchantClassification classification) {
  // Captures by copy, because the returned function outlives the parameters key and
  // classification.
  return [=](std::string_view asked) -> std::optional<MerchantProfile> {
    // Only the exact key gets a profile. The rows that expect the profile to suppress the stream
    // therefore also prove that "ACME CORP DES:PAYROLL" is looked up as "ACME".
    if (asked != key) return std::nullopt;
    MerchantProfile p;
    p.display_name = key;
    p.products["default"].classification = classification;
    return p;
  };
}

std::vector<IncomeStream> detect(const std::vector<json>& txs, const finance::IncomeOverrides& tokens = {},
                                 const analytics::ProfileLookup& lookup = kNoProfiles) {
  return detect_income_streams(txs, tokens, lookup);
}

// Rows are filled by position, so one that sets lookup must also write out tokens, if only as {}.
struct StreamCase {
  const char* name;
  std::vector<json> txs;
  std::optional<IncomeStream> stream;  // the one stream expected, or none
  // Manual income sources. Naming "ACME" here lets deposits typed "transfer" count, which are
  // otherwise ignored.
  finance::IncomeOverrides tokens = {};
  analytics::ProfileLookup lookup = kNoProfiles;
};

// Arguments are ordered for short rows, not as IncomeStream declares its fields; the return
// statement puts them in field order. The day comes late because only the monthly rows expect one,
// and the other frequencies expect it to be absent.
IncomeStream stream(std::string frequency, double amount, std::string last, std::string next, float confidence,
                    std::optional<std::uint32_t> day = std::nullopt, std::string merchant = "ACME") {
  return {std::move(merchant), amount, std::move(frequency), day, std::move(last), std::move(next), confidence};
}

void expect_stream(const StreamCase& c) {
  const std::vector<IncomeStream> streams = detect(c.txs, c.tokens, c.lookup);
  // Has to return before the code below, which dereferences the optional.
  if (!c.stream) {
    EXPECT_TRUE(streams.empty()) << c.name;
    return;
  }
  // Guards the access to the first element. A failure leaves only this helper, so the remaining
  // cases still run.
  ASSERT_EQ(streams.size(), 1u) << c.name;
  const IncomeStream& s = streams[0];
  EXPECT_EQ(s.merchant, c.stream->merchant) << c.name;
  EXPECT_DOUBLE_EQ(s.amount, c.stream->amount) << c.name;
  EXPECT_EQ(s.frequency, c.stream->frequency) << c.name;
  EXPECT_EQ(s.day_of_month, c.stream->day_of_month) << c.name;
  EXPECT_EQ(s.last_date, c.stream->last_date) << c.name;
  EXPECT_EQ(s.next_expected, c.stream->next_expected) << c.name;
  EXPECT_FLOAT_EQ(s.confidence, c.stream->confidence) << c.name;
}

// The amount is the median, taking the upper of two: 1000 and 1200 give 1200. Confidence falls as
// the farthest amount strays from the mean, relative to that mean: 100 / 1100 = 0.09 keeps 0.95,
// 150 / 1150 = 0.13 gives 0.8, and 1000 / 3000... for 1000 and 2000, 500 / 1500 = 0.33 gives 0.6.
// Deposits equal in date and cents merge into the first, so 2000.004 remains the upper of two; had
// 2000.001 stayed as well, it would be the median.
TEST(IncomeStreamsTest, Cases) {
  // Gaps run between distinct dates: 2025-05-01 twice and 2025-05-29 give one gap of 28 days,
  // hence monthly, where counting a gap of zero would average 14 and read as biweekly. Two
  // deposits on a single date have no gap and form no stream. A deposit with an unreadable date is
  // dropped, which leaves one, too few to repeat. The next date is counted from the last deposit
  // and not from the usual day: days 1, 1 and 2 give day 1, yet 2025-05-02 leads to 2025-06-02.
  const StreamCase cases[] = {
      {"no transactions", {}, std::nullopt},
      {"only deposits below 100", {deposit("2025-05-01", "99.99"), deposit("2025-05-15", "99.99")}, std::nullopt},
      {"deposits of exactly 100",
       {deposit("2025-05-01", "100"), deposit("2025-05-15", "100")},
       stream("biweekly", 100, "2025-05-15", "2025-05-29", 0.95f)},
      {"two deposits of 2000 fourteen days apart",
       {deposit("2025-05-01", "2000"), deposit("2025-05-15", "2000")},
       stream("biweekly", 2000, "2025-05-15", "2025-05-29", 0.95f)},
      {"in reverse order",
       {deposit("2025-05-15", "2000"), deposit("2025-05-01", "2000")},
       stream("biweekly", 2000, "2025-05-15", "2025-05-29", 0.95f)},
      {"monthly on the 1st, 1st and 2nd",
       {deposit("2025-03-01", "3000"), deposit("2025-04-01", "3000"), deposit("2025-05-02", "3000")},
       stream("monthly", 3000, "2025-05-02", "2025-06-02", 0.95f, 1)},
      {"1000 and 1200: deviation 0.09",
       {deposit("2025-05-01", "1000"), deposit("2025-05-15", "1200")},
       stream("biweekly", 1200, "2025-05-15", "2025-05-29", 0.95f)},
      {"1000 and 1300: deviation 0.13",
       {deposit("2025-05-01", "1000"), deposit("2025-05-15", "1300")},
       stream("biweekly", 1300, "2025-05-15", "2025-05-29", 0.8f)},
      {"1000 and 2000: deviation 0.33",
       {deposit("2025-05-01", "1000"), deposit("2025-05-15", "2000")},
       stream("biweekly", 2000, "2025-05-15", "2025-05-29", 0.6f)},
      {"the median of three",
       {deposit("2025-03-01", "1500"), deposit("2025-04-01", "1000"), deposit("2025-05-01", "1100")},
       stream("monthly", 1100, "2025-05-01", "2025-06-01", 0.6f, 1)},  // 1500 strays 0.25 from 1200
      {"the same deposit twice", {deposit("2025-05-01", "2000"), deposit("2025-05-01", "2000.00")}, std::nullopt},
      {"the same deposit to the cent",
       {deposit("2025-05-01", "2000.004"), deposit("2025-05-01", "2000.001"), deposit("2025-05-15", "2000")},
       stream("biweekly", 2000.004, "2025-05-15", "2025-05-29", 0.95f)},
      {"two amounts on one day", {deposit("2025-05-01", "2000"), deposit("2025-05-01", "1500")}, std::nullopt},
      {"two amounts on one day and one more",
       {deposit("2025-05-01", "2000"), deposit("2025-05-01", "1500"), deposit("2025-05-29", "2000")},
       stream("monthly", 2000, "2025-05-29", "2025-06-29", 0.8f, 1)},
      {"20 days apart on average",
       {deposit("2025-03-01", "2000"), deposit("2025-03-21", "2000"), deposit("2025-04-10", "2000")},
       std::nullopt},
      // Gaps 3 and 30 average 16: no test of how much they vary.
      {"uneven gaps",
       {deposit("2025-03-01", "2000"), deposit("2025-03-04", "2000"), deposit("2025-04-03", "2000")},
       stream("biweekly", 2000, "2025-04-03", "2025-04-17", 0.95f)},
      {"quarterly",
       {deposit("2025-01-10", "500"), deposit("2025-04-10", "500")},
       stream("quarterly", 500, "2025-04-10", "2025-07-10", 0.95f)},
      {"annual",
       {deposit("2024-04-10", "500"), deposit("2025-04-10", "500")},
       stream("annual", 500, "2025-04-10", "2026-04-10", 0.95f)},
      {"a payer with a transfer product",
       {deposit("2025-05-01", "2000"), deposit("2025-05-15", "2000")},
       std::nullopt,
       {},
       profile_of("ACME", MerchantClassification::Transfer)},
      {"a payer with a fee product",
       {deposit("2025-05-01", "2000"), deposit("2025-05-15", "2000")},
       std::nullopt,
       {},
       profile_of("ACME", MerchantClassification::Fee)},
      {"a payer with an income product",
       {deposit("2025-05-01", "2000"), deposit("2025-05-15", "2000")},
       stream("biweekly", 2000, "2025-05-15", "2025-05-29", 0.95f),
       {},
       profile_of("ACME", MerchantClassification::Income)},
      {"a transfer in",
       {deposit("2025-05-01", "2000", "ACME CORP", "transfer"), deposit("2025-05-15", "2000", "ACME CORP", "transfer")},
       std::nullopt},
      {"a transfer in from a manual income source",
       {deposit("2025-05-01", "2000", "ACME CORP", "transfer"), deposit("2025-05-15", "2000", "ACME CORP", "transfer")},
       stream("biweekly", 2000, "2025-05-15", "2025-05-29", 0.95f),
       {"ACME"}},
      {"money in on a credit card",
       {deposit("2025-05-01", "2000", "ACME CORP", "ach", "credit"),
        deposit("2025-05-15", "2000", "ACME CORP", "ach", "credit")},
       std::nullopt},
      {"an unreadable date", {deposit("2025-05-01", "2000"), deposit("2025-5-15", "2000")}, std::nullopt},
      {"a date the calendar lacks", {deposit("2025-02-01", "2000"), deposit("2025-02-29", "2000")}, std::nullopt},
      {"no payer", {deposit("2025-05-01", "2000", "####"), deposit("2025-05-15", "2000", "####")}, std::nullopt},
  };
  for (const StreamCase& c : cases) expect_stream(c);
}

TEST(IncomeStreamsTest, LargestAmountFirst) {
  // The largest payer sits in the middle of the input, so the order cannot come from the list
  // alone. SMALL and SAME tie at 800.
  std::vector<json> txs = {deposit("2025-05-01", "800", "SMALL CO"), deposit("2025-05-15", "800", "SMALL CO"),
                           deposit("2025-04-03", "2500", "BIG CO"),  deposit("2025-05-03", "2500", "BIG CO"),
                           deposit("2025-04-08", "800", "SAME CO"),  deposit("2025-05-08", "800", "SAME CO")};
  std::vector<std::string> order;
  for (const IncomeStream& s : detect(txs)) order.push_back(s.merchant);
  // The tie is not settled by name, as SAME would then precede SMALL. Names come back without
  // "CO".
  EXPECT_EQ(order, (std::vector<std::string>{"BIG", "SMALL", "SAME"}));
}

TEST(IncomeStreamsTest, AsksTheStoreOncePerPayer) {
  // Counts the calls for each key. Comparing the whole map also catches a lookup under any other
  // key.
  std::map<std::string, int> asked;
  const analytics::ProfileLookup counting = [&](std::string_view key) {
    // The view is copied into a string because the map keeps its keys after the call ends. A new
    // key starts at zero.
    ++asked[std::string(key)];
    return std::optional<MerchantProfile>();
  };
  (void)detect({deposit("2025-05-01", "2000"), deposit("2025-05-15", "2000"), deposit("2025-05-29", "2000")}, {},
               counting);
  // Three deposits from one payer must cost a single lookup, so the profile has to be fetched per
  // payer and not per deposit.
  EXPECT_EQ(asked, (std::map<std::string, int>{{"ACME", 1}}));
}

}  // namespace
}  // namespace wexo::teller::simulator
