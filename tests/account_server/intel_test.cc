// The account server's community profile exchange, through the real
// executable: two accounts contribute and pull, contributions are kept per
// contributor and reduced to the members the desktop reads, bad input and
// missing tokens are refused; then the pure pieces (keys, checks, the pull
// window).
#include "server/intel.h"

#include <gtest/gtest.h>

#include "account_server/account_fixture.h"

namespace wexo::testing {
namespace {

// Tests drive a running server over HTTP: the fixture supplies verified accounts, their access
// tokens sign the contribute and pull requests, and each raw answer becomes a Reply whose status
// and JSON are checked. Pulled rows can be flattened to short strings so that a whole pull
// compares in one step. Contributions are kept on the server, so a pull depends on the posts made
// before it in the same test, while every test that needs a server starts its own. The last test
// calls the server's functions directly, without a request.
Reply contribute(const AccountServer& server, const std::string& token, const json& body) {
  return as_reply(server.send({.method = "POST",
                               .target = "/intel/contribute",
                               .headers = {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}},
                               .body = body.dump()}));
}

// The query is appended as it stands, so callers percent-encode it themselves. The default sends
// an empty marker, while passing "" leaves the since parameter out altogether.
Reply pull_profiles(const AccountServer& server, const std::string& token, const std::string& query = "since=") {
  return as_reply(
      server.send({.target = "/intel/pull?" + query, .headers = {{"Authorization", "Bearer " + token}}}));
}

// Writes each row as "name/category" in the order received. A missing member becomes an empty
// string, so a row without a category reads "Zorblax/".
std::vector<std::string> pulled_names(const Reply& reply) {
  std::vector<std::string> names;
  for (const json& p : reply.body["profiles"]) names.push_back(p.value("merchant_name", "") + "/" + p.value("display_category", ""));
  return names;
}

TEST(AccountServerIntel, ContributionsOfTwoAccountsArePulledByBoth) {
  AccountServer server;
  const std::string ada = verified_account(server, "ada@example.test", "ada password 1")["access_token"];
  const std::string bob = verified_account(server, "bob@example.test", "bob password 1")["access_token"];

  const Reply sent = contribute(server, ada,
                                {{"profiles", json::array({{{"merchant_name", "Zorblax"},
                                                            {"display_category", "Shopping"},
                                                            {"domain", "zorblax.com"},
                                                            {"source", "agent"},
                                                            {"confidence", 0.3},
                                                            {"secret_extra", "dropped"}}})}});
  ASSERT_EQ(sent.status, 200) << sent.body;
  EXPECT_EQ(sent.body, (json{{"ok", true}, {"accepted", 1}}));
  // The same name in other letter case: if the name alone decided which row is replaced, Bob's
  // post would overwrite Ada's.
  ASSERT_EQ(contribute(server, bob, {{"profiles", json::array({{{"merchant_name", "ZORBLAX"},
                                                                {"display_category", "Groceries"}}})}})
                .status,
            200);

  const Reply pulled = pull_profiles(server, bob);
  ASSERT_EQ(pulled.status, 200) << pulled.body;
  ASSERT_EQ(pulled.body["profiles"].size(), 2u) << "one row per contributor";
  const json& first = pulled.body["profiles"][0];
  EXPECT_EQ(first["source"], "community");
  EXPECT_FALSE(first.contains("confidence"));
  EXPECT_FALSE(first.contains("secret_extra"));
  // Nineteen characters is the length of a time such as "2025-03-02T09:00:00", the form pull_start
  // accepts. An absent member reads as "" and fails the check instead of throwing.
  EXPECT_TRUE(first.value("updated_at", "").size() == 19) << first;

  // Ada replaces her own contribution; Bob's stays beside it.
  ASSERT_EQ(contribute(server, ada, {{"profiles", json::array({{{"merchant_name", "zorblax"},
                                                                {"display_category", "Dining"}}})}})
                .status,
            200);
  // Sorting takes the server's row order out of the comparison; capitals sort before small
  // letters, so "ZORBLAX" comes first. A third name would mean that Ada's second post was added
  // beside her first.
  std::vector<std::string> names = pulled_names(pull_profiles(server, ada));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ZORBLAX/Groceries", "zorblax/Dining"}));
}

TEST(AccountServerIntel, PullAnswersFromOneDayBeforeTheMarker) {
  AccountServer server;
  const std::string ada = verified_account(server, "ada@example.test", "ada password 1")["access_token"];
  ASSERT_EQ(contribute(server, ada, {{"profiles", json::array({{{"merchant_name", "Zorblax"}}})}}).status, 200);
  // The encoded colons must be decoded before the marker is read. Left as %3A the marker would be
  // malformed, and a malformed one returns the row, as "garbage" does below, giving 1 instead of
  // 0.
  EXPECT_EQ(pull_profiles(server, ada, "since=2999-01-01T00%3A00%3A00").body["profiles"].size(), 0u);
  EXPECT_EQ(pull_profiles(server, ada, "since=2000-01-01T00:00:00").body["profiles"].size(), 1u);
  EXPECT_EQ(pull_profiles(server, ada, "since=garbage").body["profiles"].size(), 1u);
  EXPECT_EQ(pull_profiles(server, ada, "").body["profiles"].size(), 1u);
}

TEST(AccountServerIntel, RefusesMissingTokensAndBadProfiles) {
  AccountServer server;
  const std::string ada = verified_account(server, "ada@example.test", "ada password 1")["access_token"];
  EXPECT_EQ(refusal_code(pull_profiles(server, "not-a-token")), "INVALID_TOKEN");
  // Built by hand because pull_profiles always sends an Authorization header, and this request
  // must have none.
  EXPECT_EQ(as_reply(server.send({.target = "/intel/pull?since="})).status, 401);
  EXPECT_EQ(refusal_code(contribute(server, "not-a-token", {{"profiles", json::array()}})), "INVALID_TOKEN");

  struct Case {
    const char* name;
    json body;
    std::string code;
  };
  // A braced list becomes a JSON object when every element is a pair starting with a string, and
  // an array otherwise, so the extra pair of braces around a profile makes a list of one. A fault
  // in the list itself gives INVALID_REQUEST; a fault in an entry gives INVALID_PROFILE.
  const Case cases[] = {
      {"no list", json{{"profiles", "x"}}, "INVALID_REQUEST"},
      {"not an object", json{{"profiles", {1}}}, "INVALID_PROFILE"},
      {"blank name", json{{"profiles", {{{"merchant_name", "  "}}}}}, "INVALID_PROFILE"},
      {"name of the wrong type", json{{"profiles", {{{"merchant_name", 5}}}}}, "INVALID_PROFILE"},
      {"alias list of numbers", json{{"profiles", {{{"merchant_name", "A"}, {"aliases", {1, 2}}}}}},
       "INVALID_PROFILE"},
      {"text too long", json{{"profiles", {{{"merchant_name", std::string(201, 'a')}}}}}, "INVALID_PROFILE"},
      {"flag as text", json{{"profiles", {{{"merchant_name", "A"}, {"is_essential", "yes"}}}}}, "INVALID_PROFILE"},
  };
  for (const Case& c : cases) {
    const Reply reply = contribute(server, ada, c.body);
    EXPECT_EQ(reply.status, 400) << c.name;
    EXPECT_EQ(refusal_code(reply), c.code) << c.name;
  }
  // Each of these 501 profiles has a distinct, well-formed name, so the refusal comes from their
  // number. Saving entries before counting them would show up in the pull that follows.
  json many = json::array();
  for (int i = 0; i < 501; ++i) many.push_back({{"merchant_name", "M" + std::to_string(i)}});
  EXPECT_EQ(refusal_code(contribute(server, ada, {{"profiles", many}})), "INVALID_PROFILE");
  EXPECT_EQ(pull_profiles(server, ada).body["profiles"].size(), 0u) << "a refused request stores nothing";
}

TEST(AccountServerIntelParts, PoolKeysChecksAndPullWindow) {
  EXPECT_EQ(server::pool_key("  Zor  blax\t"), "ZOR BLAX");
  EXPECT_EQ(server::pool_key(" \t "), "");
  EXPECT_EQ(server::pull_start("2025-03-02T09:00:00"), "2025-03-01T09:00:00");
  // The day is taken off by the calendar: one day before 1 March 2025 is 28 February, and the time
  // of day stays. A bare date or a trailing Z is not the expected form and yields "".
  EXPECT_EQ(server::pull_start("2025-03-01T00:30:00"), "2025-02-28T00:30:00");
  EXPECT_EQ(server::pull_start("2025-03-01"), "");
  EXPECT_EQ(server::pull_start("2025-03-01T00:30:00Z"), "");
  // The null member and the unknown "x" are dropped without failing the profile, and the number
  // keeps its type.
  const auto kept = server::checked_contribution(
      json{{"merchant_name", "A"}, {"billing_frequency", nullptr}, {"typical_amount_min", 3.5}, {"x", 1}});
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(kept.value(), (json{{"merchant_name", "A"}, {"typical_amount_min", 3.5}}));
}

}  // namespace
}  // namespace wexo::testing
