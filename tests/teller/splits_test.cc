// Split lines: the all-or-nothing replacement, the line order and number
// types of the readers, and the rows they leave out.
#include "teller/cache/splits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "store_fixture.h"

namespace wexo::teller::cache {
namespace {

using testing::store_count;
using testing::store_exec;

// Writes split lines through set_splits and clear_splits and reads them back through get_splits
// and get_all_splits, on the SQLite store set up by the base fixture. Rows the writer cannot
// produce are inserted with raw SQL, and refused writes are provoked by table constraints or by a
// temporary trigger. SQLite shows a temporary trigger only to the connection that made it, so
// those cases need store_exec and the functions under test to share one connection. The row counts
// assume that the table is empty when a test starts.
class SplitsTest : public testing::StoreTest {};

SplitLine line(std::string split_id, std::int32_t line_no, double amount, std::string category = "Food") {
  return {std::move(split_id), line_no, amount, std::move(category), "Groceries", "memo " + std::to_string(line_no)};
}

// The split ids of one transaction in the order get_splits gives them.
std::vector<std::string> split_ids(const std::string& tx_id) {
  auto lines = get_splits(tx_id);
  // A failed read comes back as one bracketed entry, so it cannot pass for a transaction without
  // lines and its message appears in the failed comparison.
  if (!lines) return {"<" + lines.error() + ">"};
  std::vector<std::string> ids;
  for (const json& l : *lines) ids.push_back(l.at("split_id"));
  return ids;
}

TEST_F(SplitsTest, SettingReplacesEveryLineOfTheTransaction) {
  ASSERT_TRUE(set_splits("x1", {line("a", 1, 10), line("b", 2, 20), line("c", 3, 30)}).ok());
  ASSERT_TRUE(set_splits("x2", {line("other", 1, 5)}).ok());
  ASSERT_TRUE(set_splits("x1", {line("e", 2, 12.5), line("d", 1, 7.5)}).ok());
  EXPECT_EQ(split_ids("x1"), (std::vector<std::string>{"d", "e"})) << "ascending line numbers";
  EXPECT_EQ(split_ids("x2"), (std::vector<std::string>{"other"})) << "other transactions keep their lines";

  auto lines = get_splits("x1");
  ASSERT_TRUE(lines.ok());
  EXPECT_EQ(lines->at(0), (json{{"split_id", "d"}, {"tx_id", "x1"}, {"line_no", 1}, {"amount", 7.5},
                                {"category", "Food"}, {"subcategory", "Groceries"}, {"memo", "memo 1"}}));

  ASSERT_TRUE(set_splits("x1", {}).ok());
  EXPECT_TRUE(split_ids("x1").empty()) << "no lines clears them";
  EXPECT_EQ(store_count("transaction_splits"), 1);
}

TEST_F(SplitsTest, AllSplitsAreGroupedWithoutTheTransactionId) {
  ASSERT_TRUE(set_splits("x1", {line("b", 2, 20), line("a", 1, 10)}).ok());
  // Line numbers need not be positive; -4 is stored and read back as it is.
  ASSERT_TRUE(set_splits("x2", {line("c", -4, 3)}).ok());
  auto all = get_all_splits();
  ASSERT_TRUE(all.ok()) << all.error();
  ASSERT_EQ(all->size(), 2u);
  ASSERT_EQ(all->at("x1").size(), 2u);
  const json& first = all->at("x1").at(0);
  EXPECT_EQ(first, (json{{"split_id", "a"}, {"line_no", 1}, {"amount", 10.0}, {"category", "Food"},
                         {"subcategory", "Groceries"}, {"memo", "memo 1"}}));
  EXPECT_FALSE(first.contains("tx_id"));
  // The JSON comparison above treats 10 and 10.0 as equal, so the number type needs its own check.
  EXPECT_TRUE(first.at("amount").is_number_float()) << "a whole amount still reads as a floating-point number";
  EXPECT_EQ(all->at("x2").at(0).at("line_no"), -4);
  EXPECT_TRUE(get_splits("x2")->at(0).at("amount").is_number_float());
}

TEST_F(SplitsTest, FailedReplacementKeepsTheOldLines) {
  struct Case {
    const char* name;
    std::vector<SplitLine> lines;
    const char* trigger;  // installed for the call, or nullptr
    const char* error;
  };
  // The split id must be unique across transactions, the line number only within one. SQLite
  // stores NaN as NULL, which is why that case trips the NOT NULL constraint. In the last case the
  // deletion and the first insert have already succeeded, so both must be rolled back.
  const Case cases[] = {
      {"repeated line number", {line("n1", 1, 1), line("n2", 1, 2)}, nullptr,
       "Failed to insert split line: UNIQUE constraint failed: transaction_splits.tx_id, "
       "transaction_splits.line_no"},
      {"split id of another transaction", {line("n1", 1, 1), line("theirs", 2, 2)}, nullptr,
       "Failed to insert split line: UNIQUE constraint failed: transaction_splits.split_id"},
      {"amount that is not a number", {line("n1", 1, std::nan(""))}, nullptr,
       "Failed to insert split line: NOT NULL constraint failed: transaction_splits.amount"},
      {"deletion refused", {line("n1", 1, 1)},
       "CREATE TEMP TRIGGER refuse BEFORE DELETE ON transaction_splits BEGIN SELECT RAISE(ABORT, 'boom'); END",
       "Failed to clear splits: boom"},
      {"second line refused", {line("n1", 1, 1), line("n2", 2, 2)},
       "CREATE TEMP TRIGGER refuse BEFORE INSERT ON transaction_splits WHEN NEW.split_id = 'n2' "
       "BEGIN SELECT RAISE(ABORT, 'boom'); END",
       "Failed to insert split line: boom"},
  };
  // These lines also let the deletion case work: a row trigger fires only when there is a row to
  // delete.
  ASSERT_TRUE(set_splits("x1", {line("old1", 1, 10), line("old2", 2, 20)}).ok());
  ASSERT_TRUE(set_splits("x2", {line("theirs", 1, 5)}).ok());
  for (const Case& c : cases) {
    if (c.trigger) store_exec(c.trigger);
    const Status set = set_splits("x1", c.lines);
    // Dropped before the checks, so that the reads run without it and the next case can create a
    // trigger of the same name.
    if (c.trigger) store_exec("DROP TRIGGER refuse");
    EXPECT_EQ(set.ok() ? "" : set.error(), c.error) << c.name;
    EXPECT_EQ(split_ids("x1"), (std::vector<std::string>{"old1", "old2"})) << c.name;
    // Three rows are old1, old2 and theirs; a leftover n1 would make it four.
    EXPECT_EQ(store_count("transaction_splits"), 3) << c.name;
  }
}

TEST_F(SplitsTest, ClearingRemovesOneTransactionsLines) {
  ASSERT_TRUE(set_splits("x1", {line("a", 1, 10), line("b", 2, 20)}).ok());
  ASSERT_TRUE(set_splits("x2", {line("c", 1, 5)}).ok());
  ASSERT_TRUE(clear_splits("x1").ok());
  ASSERT_TRUE(clear_splits("x1").ok()) << "no lines is no error";
  EXPECT_TRUE(split_ids("x1").empty());
  EXPECT_EQ(split_ids("x2"), (std::vector<std::string>{"c"}));

  // x2 still has a line at this point, without which the trigger would not fire and the call would
  // succeed.
  store_exec("CREATE TEMP TRIGGER refuse BEFORE DELETE ON transaction_splits BEGIN SELECT RAISE(ABORT, 'boom'); END");
  const Status refused = clear_splits("x2");
  store_exec("DROP TRIGGER refuse");
  EXPECT_EQ(refused.ok() ? "" : refused.error(), "Failed to clear splits: boom");
  EXPECT_EQ(split_ids("x2"), (std::vector<std::string>{"c"}));
}

TEST_F(SplitsTest, ReadersSkipUnreadableLinesAndFailWithoutTheirTable) {
  ASSERT_TRUE(set_splits("x1", {line("ok", 1, 10)}).ok());
  // 1099511627776 is 2 to the 40th and does not fit the 32-bit line number. SQLite keeps 'ten' as
  // text in the amount column, so that row has no number to read.
  store_exec(
      "INSERT INTO transaction_splits (split_id, tx_id, line_no, amount, category) VALUES "
      "('huge', 'x1', 1099511627776, 1, 'Food'), ('texty', 'x1', 3, 'ten', 'Food')");
  EXPECT_EQ(split_ids("x1"), (std::vector<std::string>{"ok"}));
  auto all = get_all_splits();
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(all->at("x1").size(), 1u);
  // Two unreadable rows, each met once by get_splits and once by get_all_splits, make four
  // messages.
  EXPECT_EQ(log_.messages("[TellerCache] skipped row: ").size(), 4u);

  // Renaming takes the table away without losing its rows. The name is restored before the results
  // are checked, so a failed check does not leave the store without its table.
  store_exec("ALTER TABLE transaction_splits RENAME TO splits_aside");
  auto one = get_splits("x1");
  auto every = get_all_splits();
  store_exec("ALTER TABLE splits_aside RENAME TO transaction_splits");
  EXPECT_EQ(one.ok() ? "" : one.error(), "no such table: transaction_splits");
  EXPECT_EQ(every.ok() ? "" : every.error(), "no such table: transaction_splits");
}

}  // namespace
}  // namespace wexo::teller::cache
