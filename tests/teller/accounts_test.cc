// Cached bank accounts: the balance text rule, whole-row replacement,
// missing keys, the enrollment filter and the account types read from them.
#include "teller/cache/accounts.h"

#include <gtest/gtest.h>

#include "store_fixture.h"
#include "teller/account_types.h"

namespace wexo::teller::cache {
namespace {

using testing::store_count;
using testing::store_exec;
using testing::store_text;

class AccountsTest : public testing::StoreTest {};

// The balances are json so that a test can pass a number, a text or null. balance_stale rides
// along as a key that must not come back.
json account(std::string id, std::string enrollment, json ledger, json available, std::string type = "depository") {
  return json{{"id", std::move(id)},
              {"name", "Checking"},
              {"last_four", "1234"},
              {"type", std::move(type)},
              {"subtype", "checking"},
              {"institution", "Bank"},
              {"enrollment_id", std::move(enrollment)},
              {"balance_ledger", std::move(ledger)},
              {"balance_available", std::move(available)},
              {"balance_stale", true}};
}

// After a failed read this records the failure and returns an empty list, so callers check the
// size before they index.
std::vector<json> loaded() {
  auto accounts = load_cached_accounts();
  EXPECT_TRUE(accounts.ok()) << accounts.error();
  return accounts.ok() ? *accounts : std::vector<json>{};
}

TEST(BalanceTextTest, StringsStayNumbersBecomeShortTextOthersNothing) {
  struct Case {
    const char* name;
    json value;
    std::optional<std::string> expected;
  };
  // Numbers get a short decimal text without an exponent: 100.0 loses its fraction, and 1e21 is
  // written as 1 with 21 zeros. A string passes through unread, so "n/a" and the empty string
  // stay, while null, booleans, arrays and objects give no text at all.
  const Case cases[] = {
      {"whole number", 1500, "1500"},
      {"whole double", 100.0, "100"},
      {"fraction", 1234.5, "1234.5"},
      {"negative", -40.25, "-40.25"},
      {"tenth", 0.1, "0.1"},
      {"large, without exponent", 1e21, "1000000000000000000000"},
      {"small, without exponent", 0.000001, "0.000001"},
      {"unsigned", json(std::uint64_t{42}), "42"},
      {"string kept as given", "1500.00", "1500.00"},
      {"unparsable string kept", "n/a", "n/a"},
      {"empty string", "", ""},
      {"null", nullptr, std::nullopt},
      {"boolean", true, std::nullopt},
      {"array", json::array({1}), std::nullopt},
      {"object", json{{"amount", 1}}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(balance_text(c.value), c.expected) << c.name;
}

TEST_F(AccountsTest, AccountsComeBackWithTheirColumns) {
  // The ledger goes in as a number and the available balance as text: 1500 comes back as "1500",
  // while "1500.00" keeps its decimals.
  upsert_cached_accounts({account("a1", "e1", 1500, "1500.00"), account("a2", "e1", nullptr, nullptr, "credit")});
  const auto accounts = loaded();
  ASSERT_EQ(accounts.size(), 2u);
  EXPECT_EQ(accounts[0].dump(),
            R"({"balance_available":"1500.00","balance_ledger":"1500","enrollment_id":"e1","id":"a1",)"
            R"("institution":"Bank","last_four":"1234","name":"Checking","subtype":"checking","type":"depository"})")
      << "balance_stale is not stored";
  EXPECT_TRUE(accounts[1]["balance_ledger"].is_null());
  EXPECT_TRUE(accounts[1]["balance_available"].is_null());
  EXPECT_EQ(accounts[1]["type"], "credit");
  EXPECT_EQ(store_text("SELECT account_type FROM cached_accounts WHERE id = 'a2'"), "credit");
  // SQL gives the comparison as 1 or 0. The second of slack allows for the clock ticking over
  // between the write and this query.
  EXPECT_EQ(store_text("SELECT updated_at >= datetime('now', '-1 second') FROM cached_accounts WHERE id = 'a1'"), "1");
}

TEST_F(AccountsTest, EmptyListWritesNothing) {
  upsert_cached_accounts({});
  EXPECT_EQ(store_count("cached_accounts"), 0);
}

TEST_F(AccountsTest, ReplacedAccountIsRewrittenWhole) {
  upsert_cached_accounts({account("a1", "e1", "10", "20")});
  // The second write names just three keys. The rest do not keep their old values: the available
  // balance goes from "20" to null and the enrollment from "e1" to empty text.
  upsert_cached_accounts({json{{"id", "a1"}, {"name", "Renamed"}, {"balance_ledger", 5.5}}});
  const auto accounts = loaded();
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0].dump(),
            R"({"balance_available":null,"balance_ledger":"5.5","enrollment_id":"","id":"a1",)"
            R"("institution":"","last_four":"","name":"Renamed","subtype":"","type":""})");
}

TEST_F(AccountsTest, MissingOrWronglyTypedKeysAreStoredEmpty) {
  // A missing id and an id of 7 both count as empty text, so the second object replaces the first.
  // That is why the name below is empty and not "No id".
  upsert_cached_accounts({json{{"name", "No id"}}, json{{"id", 7}, {"name", json::array()}, {"type", false}},
                          json("not an account"), json(nullptr)});
  const auto accounts = loaded();
  ASSERT_EQ(accounts.size(), 1u) << "both objects land under the empty id; the rest are not accounts";
  EXPECT_EQ(accounts[0].dump(),
            R"({"balance_available":null,"balance_ledger":null,"enrollment_id":"","id":"",)"
            R"("institution":"","last_four":"","name":"","subtype":"","type":""})");
}

TEST_F(AccountsTest, FailedRowIsSkippedAndTheOthersAreWritten) {
  // ABORT undoes only the refused statement, so the rows before and after it can stay. A temporary
  // trigger exists only on the connection that made it, so this test relies on the upsert writing
  // through the same connection as store_exec.
  store_exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON cached_accounts WHEN NEW.id = 'bad' "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  upsert_cached_accounts({account("a1", "e1", 1, 2), account("bad", "e1", 3, 4), account("a2", "e1", 5, 6)});
  store_exec("DROP TRIGGER temp.refuse");
  EXPECT_EQ(store_text("SELECT group_concat(id) FROM (SELECT id FROM cached_accounts ORDER BY id)"), "a1,a2");
  EXPECT_TRUE(log_.messages().empty());
}

TEST_F(AccountsTest, NullBalanceOfALaterRowIsNotTakenFromTheRowBefore) {
  upsert_cached_accounts({account("a1", "e1", 100, 200), account("a2", "e1", nullptr, 300)});
  // A statement reused for several rows keeps its bound values, so a null that was not bound anew
  // would show a1's 100 here. quote() tells NULL apart from text.
  EXPECT_EQ(store_text("SELECT quote(balance_ledger) || '/' || quote(balance_available) FROM cached_accounts "
                       "WHERE id = 'a2'"),
            "NULL/'300'");
}

TEST_F(AccountsTest, EnrollmentReaderGivesOnlyThatEnrollment) {
  upsert_cached_accounts({account("a1", "e1", 1, 1), account("a2", "e2", 2, 2), account("a3", "e1", 3, 3)});
  auto first = load_cached_accounts_for_enrollment("e1");
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_EQ(first->size(), 2u);
  EXPECT_EQ((*first)[0]["id"], "a1");
  EXPECT_EQ((*first)[1]["id"], "a3");
  EXPECT_EQ((*first)[0], loaded()[0]) << "the same objects as the full reader";
  // The upper-case E1 matches nothing, so the enrollment is compared with its case, and an unknown
  // one gives an empty list and not an error.
  auto none = load_cached_accounts_for_enrollment("E1");
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
}

TEST_F(AccountsTest, UnreadableRowIsLoggedAndLeftOut) {
  upsert_cached_accounts({account("a1", "e1", 1, 1)});
  // SQLite stores a blob as a blob even in a text column, which makes this row one the reader
  // cannot take as text.
  store_exec("INSERT INTO cached_accounts (id, name, balance_ledger) VALUES ('a2', 'Blob', X'00')");
  const auto accounts = loaded();
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0]["id"], "a1");
  EXPECT_EQ(log_.messages(),
            std::vector<std::string>{"[TellerCache] skipped row: column 8 (balance_ledger) holds a blob, not text"});
}

TEST_F(AccountsTest, ReadersFailWithTheEnginesMessageWhenTheTableIsGone) {
  // Renaming hides the table without dropping it. The results are gathered first and asserted
  // after the table is renamed back, because a failed ASSERT leaves the test at once and would
  // skip the restoring statement.
  store_exec("ALTER TABLE cached_accounts RENAME TO ca_aside");
  auto all = load_cached_accounts();
  auto one = load_cached_accounts_for_enrollment("e1");
  auto types = load_account_types();
  upsert_cached_accounts({account("a1", "e1", 1, 1)});  // nothing to write into, and nothing to report
  store_exec("ALTER TABLE ca_aside RENAME TO cached_accounts");
  ASSERT_FALSE(all.ok());
  EXPECT_EQ(all.error(), "no such table: cached_accounts");
  ASSERT_FALSE(one.ok());
  EXPECT_EQ(one.error(), "no such table: cached_accounts");
  ASSERT_FALSE(types.ok());
  EXPECT_EQ(types.error(), "no such table: cached_accounts");
  EXPECT_EQ(store_count("cached_accounts"), 0);
}

TEST_F(AccountsTest, AccountTypesAreReadFromTheCachedAccounts) {
  upsert_cached_accounts({account("chk", "e1", 1, 1, "depository"), account("card", "e1", 1, 1, "credit"),
                          account("loan", "e2", 1, 1, "loan")});
  auto types = load_account_types();
  ASSERT_TRUE(types.ok()) << types.error();
  // A loan does not count as credit, and an id absent from the map gives false.
  EXPECT_EQ(*types, (AccountTypes{{"chk", "depository"}, {"card", "credit"}, {"loan", "loan"}}));
  EXPECT_TRUE(is_credit_account(*types, "card"));
  EXPECT_FALSE(is_credit_account(*types, "loan"));
  EXPECT_FALSE(is_credit_account(*types, "chk"));
  EXPECT_FALSE(is_credit_account(*types, "missing"));
}

}  // namespace
}  // namespace wexo::teller::cache
