// Manual accounts and their valuations: defaults, the upsert that keeps
// `created_at`, the current value that follows the latest valuation, the
// deletion that takes the history with it or nothing at all, and the
// failure texts.
#include "teller/cache/manual_accounts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store_fixture.h"

namespace wexo::teller::cache {
namespace {

using testing::store_count;
using testing::store_exec;
using testing::store_text;

// Tests the storage of manual accounts and their dated valuations, which live in two tables that
// no rule ties together: a valuation may name an account that doesn't exist. Adding a valuation is
// two steps, the history row and then the account's current value, and a failure in the second
// leaves the first in place. Deletion also touches both tables, but as one unit that is undone as
// a whole. Temporary triggers refuse single steps to show this, and the error text names the step
// that failed. Most results are read back through the listing calls, with raw SQL where a stamp or
// a broken value has to be planted.
class ManualAccountsTest : public testing::StoreTest {};

// Far enough in the past that no write during the test could produce it, so a column that still
// equals it was not touched.
constexpr const char* kOldTime = "2000-01-01 00:00:00";

// Keeps the order of the objects, so comparing its result checks the sorting as well as the
// content. A key that is absent, or not a text, throws and fails the test.
std::vector<std::string> ids_of(const std::vector<json>& objects, const char* key) {
  std::vector<std::string> ids;
  for (const json& object : objects) ids.push_back(object.at(key).get<std::string>());
  return ids;
}

// The one listed account, or a text that makes every field comparison fail.
json only_account() {
  auto listed = list_manual_accounts();
  return listed.ok() && listed->size() == 1 ? listed->front() : json("not exactly one account");
}

// An empty store is a success with nothing in it, and so is the history of an id that was never
// stored. An error is kept for reads that fail.
TEST_F(ManualAccountsTest, EmptyStoreGivesNothing) {
  auto accounts = list_manual_accounts();
  ASSERT_TRUE(accounts.ok()) << accounts.error();
  EXPECT_TRUE(accounts->empty());
  auto all = get_all_manual_account_history();
  ASSERT_TRUE(all.ok()) << all.error();
  EXPECT_TRUE(all->empty());
  auto one = get_manual_account_history("A");
  ASSERT_TRUE(one.ok()) << one.error();
  EXPECT_TRUE(one->empty());
}

TEST_F(ManualAccountsTest, UpsertFillsMissingOrMistypedKeysWithDefaults) {
  const json defaults = {{"account_id", ""},     {"name", ""},        {"account_kind", "asset_cash"},
                         {"current_value", 0.0}, {"currency", "USD"}, {"valuation_source", "manual"},
                         {"institution", ""},    {"notes", ""}};
  // Each member differs from its default and from the other members, so a column left at its
  // default or swapped with a neighbour would show.
  const json every_key = {{"account_id", "H"},         {"name", "House"},     {"account_kind", "asset_property"},
                          {"current_value", 350000.5}, {"currency", "EUR"},   {"valuation_source", "zillow"},
                          {"institution", "Self"},     {"notes", "appraised"}};
  struct Case {
    const char* name;
    json input;
    json stored;  // what the listed object holds beside the defaults, without its two times
  };
  // Each case lists only what differs from the defaults. A member of the wrong type is treated
  // like one left out, while an empty text is a value and stays. The array in the last case has no
  // members to read, so the stored row consists of defaults alone, under the empty id.
  const Case cases[] = {
      {"only an id", {{"account_id", "A"}}, {{"account_id", "A"}}},
      {"every key given", every_key, every_key},
      {"value as a string of digits counts as 0",
       {{"account_id", "S"}, {"name", "Car"}, {"current_value", "1500"}},
       {{"account_id", "S"}, {"name", "Car"}}},
      {"an integer value is a number",
       {{"account_id", "I"}, {"current_value", -1200}},
       {{"account_id", "I"}, {"current_value", -1200.0}}},
      {"texts of another type take their defaults",
       {{"account_id", "T"}, {"name", 7}, {"account_kind", nullptr}, {"currency", true}, {"notes", {1, 2}}},
       {{"account_id", "T"}}},
      {"empty texts stay empty",
       {{"account_id", "E"}, {"account_kind", ""}, {"currency", ""}},
       {{"account_id", "E"}, {"account_kind", ""}, {"currency", ""}}},
      {"not an object is stored under the empty id", json::array({1}), json::object()},
  };
  for (const Case& c : cases) {
    // only_account accepts exactly one row, so what the case before stored has to go first.
    store_exec("DELETE FROM manual_accounts");
    const Status saved = upsert_manual_account(c.input);
    ASSERT_TRUE(saved.ok()) << c.name << ": " << saved.error();
    json listed = only_account();
    ASSERT_TRUE(listed.is_object()) << c.name << ": " << listed;
    EXPECT_FALSE(listed.at("created_at").get<std::string>().empty()) << c.name;
    // A first insert gives both times the same value. They depend on the clock, so they are
    // checked here and then erased before the exact comparison of the remaining members.
    EXPECT_EQ(listed.at("created_at"), listed.at("updated_at")) << c.name;
    listed.erase("created_at");
    listed.erase("updated_at");
    json expected = defaults;
    // Lays the case's members over the defaults. For "I" the account_id becomes "I" and the
    // current_value -1200.0, and the other six keep their defaults.
    expected.update(c.stored);
    EXPECT_EQ(listed, expected) << c.name;
  }
  EXPECT_EQ(store_count("manual_account_history"), 0) << "an upsert writes no valuation";
}

TEST_F(ManualAccountsTest, SecondUpsertKeepsCreatedAtAndReplacesTheRest) {
  // Gives every member a value that isn't its default, so that each one the second upsert leaves
  // out can be seen to fall back.
  ASSERT_TRUE(upsert_manual_account({{"account_id", "A"},
                                     {"name", "Loan"},
                                     {"account_kind", "liability_loan"},
                                     {"current_value", -9000},
                                     {"currency", "GBP"},
                                     {"valuation_source", "bank"},
                                     {"institution", "Bank"},
                                     {"notes", "five years"}})
                  .ok());
  // Both times go into the past together. Afterwards an unchanged created_at and a changed
  // updated_at prove that the second upsert altered the row and did not delete and insert it with
  // new times.
  store_exec(std::string("UPDATE manual_accounts SET created_at = '") + kOldTime + "', updated_at = '" + kOldTime +
             "'");
  // Leaves out account_kind, currency, valuation_source, institution and notes. None of them may
  // keep its old value, so a caller that wants to change one member has to send the whole account.
  ASSERT_TRUE(upsert_manual_account({{"account_id", "A"}, {"name", "Car loan"}, {"current_value", -8500.25}}).ok());

  const json listed = only_account();
  EXPECT_EQ(listed.at("created_at"), kOldTime);
  EXPECT_NE(listed.at("updated_at"), kOldTime);
  EXPECT_EQ(listed.at("name"), "Car loan");
  EXPECT_EQ(listed.at("account_kind"), "asset_cash") << "a missing key replaces the column with its default";
  EXPECT_EQ(listed.at("current_value"), -8500.25);
  EXPECT_EQ(listed.at("currency"), "USD");
  EXPECT_EQ(listed.at("valuation_source"), "manual");
  EXPECT_EQ(listed.at("institution"), "");
  EXPECT_EQ(listed.at("notes"), "");
}

TEST_F(ManualAccountsTest, ListedByNameInByteOrder) {
  for (const char* name : {"Zeta", "alpha", "Beta"}) {
    ASSERT_TRUE(upsert_manual_account({{"account_id", std::string("id-") + name}, {"name", name}}).ok());
  }
  auto accounts = list_manual_accounts();
  ASSERT_TRUE(accounts.ok()) << accounts.error();
  // Capitals come before small letters in byte order (B is 66, Z is 90, a is 97), so "alpha" is
  // last. An order that ignores case would put it first.
  EXPECT_EQ(ids_of(*accounts, "name"), (std::vector<std::string>{"Beta", "Zeta", "alpha"}));
}

TEST_F(ManualAccountsTest, LatestValuationWrittenIsTheCurrentValueAndHistoryIsNewestFirst) {
  ASSERT_TRUE(upsert_manual_account({{"account_id", "H"}, {"name", "House"}, {"current_value", 1}}).ok());
  store_exec(std::string("UPDATE manual_accounts SET updated_at = '") + kOldTime + "'");
  // The newer date is written first. The current value follows the order of writing and the
  // history the order of dates, and only this sequence makes the two disagree.
  ASSERT_TRUE(add_manual_account_history("v-today", "H", "2025-06-01", 410000).ok());
  ASSERT_TRUE(add_manual_account_history("v-last-year", "H", "2024-06-01", 380000.5).ok());

  const json account = only_account();
  EXPECT_EQ(account.at("current_value"), 380000.5) << "the last one written, though it is older";
  EXPECT_NE(account.at("updated_at"), kOldTime);

  auto history = get_manual_account_history("H");
  ASSERT_TRUE(history.ok()) << history.error();
  ASSERT_EQ(history->size(), 2u);
  // The date appears under two keys, effective_date and date, with the same text. The source reads
  // "manual" although the call passes none.
  EXPECT_EQ((*history)[0], (json{{"id", "v-today"},
                                 {"account_id", "H"},
                                 {"value", 410000.0},
                                 {"effective_date", "2025-06-01"},
                                 {"date", "2025-06-01"},
                                 {"source", "manual"}}));
  EXPECT_EQ((*history)[1].at("id"), "v-last-year");
  EXPECT_EQ((*history)[1].at("date"), "2024-06-01");
}

TEST_F(ManualAccountsTest, AllHistoriesAreGroupedByAccountNewestFirst) {
  // No account is created here, so the groups come from the valuations alone. "a3" is written last
  // but carries the oldest date, which tells sorting by date from sorting by time of writing:
  // February, January, then December of the year before.
  ASSERT_TRUE(add_manual_account_history("a1", "A", "2024-01-01", 1).ok());
  ASSERT_TRUE(add_manual_account_history("b1", "B", "2024-03-01", 2).ok());
  ASSERT_TRUE(add_manual_account_history("a2", "A", "2024-02-01", 3).ok());
  ASSERT_TRUE(add_manual_account_history("a3", "A", "2023-12-31", 4).ok());
  auto all = get_all_manual_account_history();
  ASSERT_TRUE(all.ok()) << all.error();
  ASSERT_EQ(all->size(), 2u);
  EXPECT_EQ(ids_of(all->at("A"), "id"), (std::vector<std::string>{"a2", "a1", "a3"}));
  EXPECT_EQ(ids_of(all->at("B"), "id"), (std::vector<std::string>{"b1"}));
  EXPECT_EQ(all->at("A")[0].at("date"), "2024-02-01");
}

TEST_F(ManualAccountsTest, ValuationOfAMissingAccountIsKeptAndChangesNoAccount) {
  ASSERT_TRUE(upsert_manual_account({{"account_id", "A"}, {"current_value", 5}}).ok());
  // The valuation is stored, the update of the current value then finds no row for "ghost", and
  // the call still counts as a success. The value 5 of "A" shows that no other account was hit
  // instead.
  ASSERT_TRUE(add_manual_account_history("v", "ghost", "2024-01-01", 99).ok());
  EXPECT_EQ(only_account().at("current_value"), 5.0);
  auto history = get_manual_account_history("ghost");
  ASSERT_TRUE(history.ok());
  EXPECT_EQ(ids_of(*history, "id"), (std::vector<std::string>{"v"}));
  auto all = get_all_manual_account_history();
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(all->count("ghost"), 1u);
}

TEST_F(ManualAccountsTest, DeleteTakesTheValuationsAndLeavesOtherAccounts) {
  for (const char* id : {"A", "B"}) ASSERT_TRUE(upsert_manual_account({{"account_id", id}, {"name", id}}).ok());
  ASSERT_TRUE(add_manual_account_history("a1", "A", "2024-01-01", 1).ok());
  ASSERT_TRUE(add_manual_account_history("a2", "A", "2024-02-01", 2).ok());
  // "B" has a valuation too, so a deletion that forgot to limit itself to one account would show
  // in either table.
  ASSERT_TRUE(add_manual_account_history("b1", "B", "2024-01-01", 3).ok());

  const Status deleted = delete_manual_account("A");
  ASSERT_TRUE(deleted.ok()) << deleted.error();
  EXPECT_EQ(store_text("SELECT group_concat(account_id) FROM manual_accounts"), "B");
  EXPECT_EQ(store_text("SELECT group_concat(id) FROM manual_account_history"), "b1");
  // Deleting an unknown id is no error: nothing matches, nothing is removed, and the caller is
  // told it went well.
  EXPECT_TRUE(delete_manual_account("nobody").ok());
  EXPECT_EQ(store_count("manual_accounts"), 1);
}

TEST_F(ManualAccountsTest, FailedDeletionStepRollsBackTheWholeDeletion) {
  struct Case {
    const char* name;
    const char* table;  // the one whose deletes are refused
    const char* error;
  };
  // The history rows are deleted before the account row. In the first case nothing has gone yet
  // when the refusal comes; in the second the valuation is already deleted and only the rollback
  // can bring it back.
  const Case cases[] = {
      {"history rows", "manual_account_history", "Failed to delete account history: boom"},
      {"account row, after the history went", "manual_accounts", "Failed to delete manual account: boom"},
  };
  // One account and one valuation serve both cases, which works only because each failed deletion
  // puts everything back.
  ASSERT_TRUE(upsert_manual_account({{"account_id", "A"}}).ok());
  ASSERT_TRUE(add_manual_account_history("a1", "A", "2024-01-01", 1).ok());
  for (const Case& c : cases) {
    store_exec(std::string("CREATE TEMP TRIGGER refuse BEFORE DELETE ON ") + c.table +
               " BEGIN SELECT RAISE(ABORT, 'boom'); END");
    const Status deleted = delete_manual_account("A");
    // The trigger goes before the first ASSERT, which would leave the test at once on a failure.
    // The next case also needs the name "refuse" to be free.
    store_exec("DROP TRIGGER temp.refuse");
    ASSERT_FALSE(deleted.ok()) << c.name;
    EXPECT_EQ(deleted.error(), c.error) << c.name;
    EXPECT_EQ(store_count("manual_accounts"), 1) << c.name;
    EXPECT_EQ(store_count("manual_account_history"), 1) << c.name << ": the history is back";
  }
  EXPECT_TRUE(delete_manual_account("A").ok()) << "the store is usable after the rollbacks";
  EXPECT_EQ(store_count("manual_account_history"), 0);
}

TEST_F(ManualAccountsTest, WritersReportTheirStepAndKeepWhatTheStepBeforeWrote) {
  ASSERT_TRUE(upsert_manual_account({{"account_id", "A"}, {"current_value", 5}}).ok());

  store_exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON manual_accounts BEGIN SELECT RAISE(ABORT, 'boom'); END");
  const Status upserted = upsert_manual_account({{"account_id", "B"}});
  store_exec("DROP TRIGGER temp.refuse");
  // The error is read only when the call failed. An unexpected success turns into an empty text,
  // which can't match the expected message and so fails the check.
  EXPECT_EQ(upserted.ok() ? "" : upserted.error(), "Failed to upsert manual account: boom");

  store_exec(
      "CREATE TEMP TRIGGER refuse BEFORE INSERT ON manual_account_history BEGIN SELECT RAISE(ABORT, 'boom'); END");
  const Status not_added = add_manual_account_history("v1", "A", "2024-01-01", 7);
  store_exec("DROP TRIGGER temp.refuse");
  EXPECT_EQ(not_added.ok() ? "" : not_added.error(), "Failed to add account history: boom");
  // The history row is written first, and its refusal ends the call before the account is touched,
  // so the value stays at 5 and does not become 7.
  EXPECT_EQ(only_account().at("current_value"), 5.0) << "no valuation, no new value";

  // This trigger lets the insert into manual_account_history pass and stops only the second step.
  // The two writes are not undone together, so afterwards a valuation of 8 stands beside a current
  // value of 5.
  store_exec("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON manual_accounts BEGIN SELECT RAISE(ABORT, 'boom'); END");
  const Status not_updated = add_manual_account_history("v2", "A", "2024-01-01", 8);
  store_exec("DROP TRIGGER temp.refuse");
  EXPECT_EQ(not_updated.ok() ? "" : not_updated.error(), "Failed to update account value: boom");
  // Only "v2" is listed, as "v1" was refused at its own insert above.
  EXPECT_EQ(store_text("SELECT group_concat(id) FROM manual_account_history"), "v2") << "the valuation stays";
  EXPECT_EQ(only_account().at("current_value"), 5.0);
}

TEST_F(ManualAccountsTest, ReadersSkipUnreadableRowsAndFailWithoutTheirTable) {
  ASSERT_TRUE(upsert_manual_account({{"account_id", "A"}, {"name", "a"}}).ok());
  ASSERT_TRUE(upsert_manual_account({{"account_id", "B"}, {"name", "b"}}).ok());
  ASSERT_TRUE(add_manual_account_history("a1", "A", "2024-01-01", 1).ok());
  ASSERT_TRUE(add_manual_account_history("a2", "A", "2024-02-01", 2).ok());
  // SQLite keeps a text that it can't convert even in a numeric column, so a row can hold a value
  // that the reader is unable to take as a number.
  store_exec("UPDATE manual_accounts SET current_value = 'lots' WHERE account_id = 'B'");
  store_exec("UPDATE manual_account_history SET value = 'much' WHERE id = 'a2'");

  auto accounts = list_manual_accounts();
  ASSERT_TRUE(accounts.ok());
  EXPECT_EQ(ids_of(*accounts, "account_id"), (std::vector<std::string>{"A"}));
  auto history = get_manual_account_history("A");
  ASSERT_TRUE(history.ok());
  EXPECT_EQ(ids_of(*history, "id"), (std::vector<std::string>{"a1"}));
  auto all = get_all_manual_account_history();
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(ids_of(all->at("A"), "id"), (std::vector<std::string>{"a1"}));
  // Three skips from two broken rows: account "B" once in the list of accounts, and valuation "a2"
  // twice, in the history of "A" and again in the histories of all accounts.
  EXPECT_EQ(log_.messages("[TellerCache] skipped row: ").size(), 3u);

  store_exec("ALTER TABLE manual_accounts RENAME TO manual_accounts_away");
  store_exec("ALTER TABLE manual_account_history RENAME TO manual_account_history_away");
  // The three results are collected first and checked only after both tables have their names
  // back, since an ASSERT that fails in between would leave the tables renamed.
  const auto no_accounts = list_manual_accounts();
  const auto no_history = get_manual_account_history("A");
  const auto no_histories = get_all_manual_account_history();
  store_exec("ALTER TABLE manual_accounts_away RENAME TO manual_accounts");
  store_exec("ALTER TABLE manual_account_history_away RENAME TO manual_account_history");
  ASSERT_FALSE(no_accounts.ok());
  // Looks for SQLite's own wording inside the message, not for an exact text, so the check holds
  // whatever stands around it. Unlike a broken row, which is skipped, an unreadable table fails
  // the call.
  EXPECT_NE(no_accounts.error().find("no such table"), std::string::npos) << no_accounts.error();
  EXPECT_FALSE(no_history.ok());
  EXPECT_FALSE(no_histories.ok());
}

}  // namespace
}  // namespace wexo::teller::cache
