// Duplicate services: which charges join a group, the saving of keeping
// only the dearest, the record's shape and the order of the groups.
#include "teller/detectors/duplicate_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/calendar.h"

namespace wexo::teller::analytics {
namespace {

// The two flags are json, not bool, so that a test can pass null or text in their place. A nullptr
// is stored as a null member; the key stays.
json charge(std::string merchant, std::string annual_cost, std::string group = "Video Streaming", json active = true,
            json cancellable = true, std::string category = "Entertainment") {
  return {{"merchant", merchant},           {"amount", "$1.00"},
          {"frequency", "monthly"},         {"annual_cost", annual_cost},
          {"is_active", std::move(active)}, {"cancellable", std::move(cancellable)},
          {"functional_group", group},      {"category", category},
          {"is_essential", false}};
}

// Replaces the group with a value of another type, which the text parameter of charge() cannot
// carry.
json with_group(json charge, json group) {
  charge["functional_group"] = std::move(group);
  return charge;
}

json recurring(std::vector<json> charges) { return {{"recurring_charges", std::move(charges)}, {"summary", {}}}; }

// The transaction list is empty, so any group found can only come from the given recurring result.
json detect(const json& result) { return detect_duplicate_services_with({}, &result); }

// Keeps the order of the result, so comparing the list also checks how the groups are sorted.
std::vector<std::string> savings_of(const json& result) {
  std::vector<std::string> savings;
  for (const json& group : result.at("duplicate_groups")) savings.push_back(group.at("potential_savings"));
  return savings;
}

// The saving is the group's total less its dearest member: 299.76 - 179.88 = 119.88. A service
// lists four members of its charge and leaves out the flags, the group and the category.
TEST(DuplicateServicesTest, TwoStreamingServices) {
  const json result = detect(recurring({charge("HULU", "$179.88"), charge("NETFLIX", "$119.88")}));
  EXPECT_EQ(result, json::parse(R"({"count": 1, "duplicate_groups": [{"category": "Entertainment",
      "functional_group": "Video Streaming", "potential_savings": "$119.88", "services": [
      {"merchant": "HULU", "amount": "$1.00", "frequency": "monthly", "annual_cost": "$179.88"},
      {"merchant": "NETFLIX", "amount": "$1.00", "frequency": "monthly", "annual_cost": "$119.88"}]}]})"));
  // Checked separately because JSON numbers compare by value, so a signed 1 would pass the
  // comparison above.
  EXPECT_TRUE(result.at("count").is_number_unsigned());
}

// The two flags are read in opposite ways: only a boolean false in is_active keeps a charge out,
// and only a boolean true in cancellable lets it in. A group needs two charges left after that.
// With costs of 120, 96 and 60 the saving is 276 - 120 = 156. In the unreadable case "about $96"
// counts 0 but "$$60.00" reads as 60, which gives 180 - 120 = 60.
TEST(DuplicateServicesTest, Savings) {
  const struct {
    const char* name;
    std::vector<json> charges;
    std::vector<std::string> savings;  // per group, in the result's order
  } cases[] = {
      {"no charges", {}, {}},
      {"one charge in its group", {charge("HULU", "$179.88"), charge("SPOTIFY", "$131.88", "Music Streaming")}, {}},
      {"three charges", {charge("A", "$120.00"), charge("B", "$96.00"), charge("C", "$60.00")}, {"$156.00"}},
      {"the dearest is kept whatever its place",
       {charge("A", "$60.00"), charge("B", "$120.00"), charge("C", "$96.00")},
       {"$156.00"}},
      {"an inactive charge", {charge("A", "$120.00"), charge("B", "$96.00", "Video Streaming", false)}, {}},
      {"an inactive but cancellable charge never joins",
       {charge("A", "$120.00"), charge("B", "$96.00", "Video Streaming", false), charge("C", "$60.00")},
       {"$60.00"}},
      {"no is_active is not inactive",
       {charge("A", "$120.00"), charge("B", "$96.00", "Video Streaming", nullptr)},
       {"$96.00"}},
      {"is_active as text is not false",
       {charge("A", "$120.00"), charge("B", "$96.00", "Video Streaming", "false")},
       {"$96.00"}},
      {"not cancellable", {charge("A", "$120.00"), charge("B", "$96.00", "Video Streaming", true, false)}, {}},
      {"cancellable as text is not true",
       {charge("A", "$120.00"), charge("B", "$96.00", "Video Streaming", true, "true")},
       {}},
      {"no functional group", {charge("A", "$120.00", ""), charge("B", "$96.00", "")}, {}},
      {"a functional group that is no text", {charge("A", "$120.00"), with_group(charge("B", "$96.00"), 5)}, {}},
      {"an unreadable cost counts 0",
       {charge("A", "$120.00"), charge("B", "about $96"), charge("C", "$$60.00")},
       {"$60.00"}},
      {"largest saving first",
       {charge("A", "$50.00"), charge("B", "$40.00"), charge("X", "$500.00", "Gym"), charge("Y", "$300.00", "Gym"),
        charge("M", "$90.00", "Music"), charge("N", "$80.00", "Music")},
       {"$300.00", "$80.00", "$40.00"}},
  };
  for (const auto& c : cases) {
    const json result = detect(recurring(c.charges));
    EXPECT_EQ(savings_of(result), c.savings) << c.name;
    EXPECT_EQ(result.at("count"), c.savings.size()) << c.name;
  }
}

// The first charge lacks its keys entirely, and they show up as nulls in its service entry. The
// category comes from the first charge alone, so the "Entertainment" of the second is not used. A
// group that saves nothing is still reported.
TEST(DuplicateServicesTest, MissingMembers) {
  json bare = {{"is_active", true}, {"cancellable", true}, {"functional_group", "Video Streaming"}};
  const json result = detect(recurring({bare, charge("NETFLIX", "$119.88")}));
  ASSERT_EQ(result.at("count"), 1u);
  const json& group = result.at("duplicate_groups")[0];
  EXPECT_EQ(group.at("category"), "Uncategorized") << "the first charge has no category";
  EXPECT_EQ(group.at("services")[0], json::parse(R"({"merchant": null, "amount": null, "frequency": null,
      "annual_cost": null})"));
  EXPECT_EQ(group.at("potential_savings"), "$0.00") << "a missing cost counts as 0, and 119.88 is kept";
}

// Wrong shapes must give an empty result without throwing: no object, no list under the key, or a
// list whose elements are not objects. The JSON null is still a given result, unlike the null
// pointer in the next test.
TEST(DuplicateServicesTest, MalformedRecurringResults) {
  for (const json& result : {json(nullptr), json::array(), json::object(), json{{"recurring_charges", "none"}},
                             json{{"recurring_charges", json::array({1, "x", nullptr})}}}) {
    EXPECT_EQ(detect(result), json::parse(R"({"count": 0, "duplicate_groups": []})")) << result.dump();
  }
}

TEST(DuplicateServicesTest, AGivenResultLeavesTheTransactionsAlone) {
  // Charges that would form a group of their own if they were looked at.
  std::vector<json> txs;
  for (const char* description : {"NETFLIX.COM", "HULU"}) {
    // Counting down puts the oldest charge first, at 90, 60 and 30 days before today. Dates
    // relative to today keep the series equally recent whenever the test runs.
    for (int i = 3; i >= 1; --i) {
      txs.push_back({{"date", *add_days(local_date_today(), -30 * i)},
                     {"amount", "15.00"},
                     {"description", description},
                     {"account_type", "credit"},
                     {"category", "Entertainment"}});
    }
  }
  // An empty list is still a given result: its pointer is not null, so the transactions are not
  // consulted.
  const json none = recurring({});
  EXPECT_EQ(detect_duplicate_services_with(txs, &none).at("count"), 0u);
  // Without one, the recurring charges of the transactions, with the merchant
  // store's profiles (both are "Video Streaming").
  const json own = detect_duplicate_services_with(txs, nullptr);
  ASSERT_EQ(own.at("count"), 1u) << own.dump();
  EXPECT_EQ(own.at("duplicate_groups")[0].at("functional_group"), "Video Streaming");
  // Each service costs 15.00 a month, or 180.00 a year, so dropping one of the two saves 360 - 180
  // = 180.
  EXPECT_EQ(own.at("duplicate_groups")[0].at("potential_savings"), "$180.00");
}

}  // namespace
}  // namespace wexo::teller::analytics
