// The stream of every stored transaction: its order, its classification,
// the pending-twin rule applied one date at a time, and agreement with the
// common loader.
#include "teller/cache/transaction_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store_fixture.h"
#include "synthetic_ledger.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/transactions.h"

namespace wexo::teller::cache {
namespace {

using testing::make_tx;
using testing::store_exec;

// Tests write rows through the upsert, at times alter them with direct SQL, and then collect the
// stream into a vector. Two of the tests read the same store through ensure_cached_transactions as
// well and require the same records at the same positions, so a change to the order or the twin
// rule on one side alone fails here.
class TransactionStreamTest : public testing::StoreTest {};

// Copies each record as it is handed over, so tests can index the result. A failed read is
// recorded as a test failure, and the records received before it are still returned.
std::vector<StreamedTransaction> streamed() {
  std::vector<StreamedTransaction> txs;
  const Status read = for_each_transaction_by_date([&txs](const StreamedTransaction& tx) { txs.push_back(tx); });
  EXPECT_TRUE(read.ok()) << read.error();
  return txs;
}

// The amounts of `txs`, which name the rows here.
std::vector<std::string> amounts_of(const std::vector<StreamedTransaction>& txs) {
  std::vector<std::string> amounts;
  for (const auto& tx : txs) amounts.push_back(tx.amount);
  return amounts;
}

struct Row {
  const char* amount;  // the row's name
  const char* account;
  const char* date;
  const char* status;
};

struct StreamCase {
  const char* name;
  // Position matters in two ways: it gives the row its id, and it decides the order among rows of
  // equal date.
  std::vector<Row> rows;  // stored in this order
  std::vector<std::string> expected;
};

TEST_F(TransactionStreamTest, GivesTheLoadersOrderWithoutPendingTwinsOneDateAtATime) {
  // Dates sort as text, newest first, so "2025-03" comes after "2025-03-01" yet before
  // "2025-02-28". Amounts match as text once leading minus signs are dropped: "-7.50" pending goes
  // because "7.50" is posted that day, while "-8" has no posted match and stays. "7.0" and "7" are
  // different texts, so both stay. In the last case "-1" is dated "2025-03-01T09:00", which only
  // begins like the date of "1", so it is no twin and comes first.
  const StreamCase cases[] = {
      {"an empty store", {}, {}},
      {"newest date first, on equal dates the later stored first",
       {{"1", "a", "2025-03-01", "posted"},
        {"2", "a", "2025-02-28", "posted"},
        {"3", "a", "2025-03-31", "posted"},
        {"4", "a", "2025-03-01", "posted"},
        {"5", "a", "2025-03", "posted"}},
       {"3", "4", "1", "5", "2"}},
      {"a pending twin goes whether stored before or after its posted record",
       {{"-7.50", "a", "2025-03-02", "pending"},
        {"7.50", "a", "2025-03-02", "posted"},
        {"-8", "a", "2025-03-02", "pending"},
        {"--9", "a", "2025-03-01", "posted"},
        {"9", "a", "2025-03-01", "pending"}},
       {"-8", "7.50", "--9"}},
      {"no twin across a date boundary, another account or another amount text",
       {{"5.00", "a", "2025-03-01", "pending"},
        {"-5.00", "a", "2025-03-02", "posted"},
        {"-6", "a", "2025-03-03", "pending"},
        {"6", "b", "2025-03-03", "posted"},
        {"7.0", "a", "2025-03-04", "pending"},
        {"7", "a", "2025-03-04", "posted"},
        {"8", "a", "2025-03-05", "Pending"},
        {"-8", "a", "2025-03-05", "posted"}},
       {"-8", "8", "7", "7.0", "6", "-6", "-5.00", "5.00"}},
      {"the first and the last date, each of one row, are handed over",
       {{"1", "a", "2026-01-01", "posted"},
        {"2", "a", "2025-06-01", "pending"},
        {"3", "a", "2025-06-01", "posted"},
        {"-2", "a", "2025-06-01", "posted"},
        {"4", "a", "2020-01-01", "pending"}},
       {"1", "-2", "3", "4"}},
      {"a date that another begins with is another date",
       {{"1", "a", "2025-03-01", "posted"},
        {"-1", "a", "2025-03-01T09:00", "pending"},
        {"2", "a", "2025-03-01", "pending"}},
       {"-1", "2", "1"}},
  };
  for (const StreamCase& c : cases) {
    // Each case reuses the ids id0, id1 and so on. Rows left from the case before would be updated
    // instead of inserted, and any beyond this case's count would appear in the result.
    store_exec("DELETE FROM transactions");
    std::vector<CachedTransaction> rows;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      const Row& r = c.rows[i];
      rows.push_back(make_tx("id" + std::to_string(i), r.account, r.amount, r.date, r.status));
    }
    // The whole case goes in with one call, in the order of the vector.
    upsert_transactions(rows);
    EXPECT_EQ(amounts_of(streamed()), c.expected) << c.name;

    auto loaded = ensure_cached_transactions();
    ASSERT_TRUE(loaded.ok()) << c.name;
    std::vector<std::string> loader_amounts;
    for (const auto& tx : *loaded) loader_amounts.push_back(tx.amount);
    EXPECT_EQ(loader_amounts, c.expected) << c.name << ": the common loader";
  }
}

TEST_F(TransactionStreamTest, JoinsTheClassificationAndLeavesOutRowsThatDoNotRead) {
  upsert_transactions({make_tx("plain", "a", "-1", "2025-03-01"), make_tx("empty", "a", "-2", "2025-03-02"),
                       make_tx("food", "a", "-3", "2025-03-03"), make_tx("badcat", "a", "-4", "2025-03-04"),
                       make_tx("gone", "a", "-5", "2025-03-05")});
  // The rows plain and gone get no classification at all, empty gets one with an empty category,
  // and badcat gets a one-byte blob where text belongs.
  store_exec("INSERT INTO transaction_intelligence (tx_id, tx_type, category) VALUES ('empty', 'income', ''), "
             "('food', 'expense', 'Groceries'), ('badcat', '', X'01');"
             "UPDATE transactions SET excluded = 1, description = 'Coffee 12' WHERE id = 'gone'");
  const auto txs = streamed();
  // Of the five rows, only -4 (badcat) is missing. The check is fatal because the lines below
  // index the first three records.
  ASSERT_EQ(amounts_of(txs), (std::vector<std::string>{"-5", "-3", "-2", "-1"}));
  EXPECT_EQ(log_.messages("[TellerCache] skipped row: ").size(), 1u) << "the category that is not text";

  const StreamedTransaction& gone = txs[0];
  EXPECT_TRUE(gone.excluded);
  EXPECT_EQ(gone.account_id, "a");
  EXPECT_EQ(gone.date, "2025-03-05");
  EXPECT_EQ(gone.status, "posted");
  EXPECT_EQ(gone.description, "Coffee 12");
  // This test never sets the counterparty; the value comes with the record from make_tx.
  EXPECT_EQ(gone.counterparty, "Shop");
  EXPECT_EQ(gone.category, "Uncategorized");
  EXPECT_EQ(txs[1].category, "Groceries");
  EXPECT_EQ(txs[2].category, "Uncategorized") << "an empty category";
  EXPECT_FALSE(txs[1].excluded);
}

TEST_F(TransactionStreamTest, GivesEveryFieldOfTheLoadersRecordsOverALedger) {
  testing::SyntheticLedger ledger = testing::make_synthetic_ledger();
  upsert_transactions(ledger.transactions);
  save_tx_intelligence(ledger.classifications);
  for (const std::string& id : ledger.excluded_ids) {
    store_exec("UPDATE transactions SET excluded = 1 WHERE id = '" + id + "'");
  }
  auto loaded = ensure_cached_transactions();
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  const auto txs = streamed();
  // Must hold before the loop, which uses one index for both vectors.
  ASSERT_EQ(txs.size(), loaded->size());
  // Fewer records than were stored shows that rows were dropped on the way; without that, the
  // comparison would say nothing about the twin rule.
  ASSERT_LT(loaded->size(), ledger.transactions.size()) << "the ledger holds a pending twin";
  for (std::size_t i = 0; i < txs.size(); ++i) {
    // Records are paired by position, so a difference in order shows up as differing fields. The
    // loader's id serves only to label a failure.
    const CachedTransaction& want = (*loaded)[i];
    const StreamedTransaction& got = txs[i];
    EXPECT_EQ(got.account_id, want.account_id) << want.id;
    EXPECT_EQ(got.amount, want.amount) << want.id;
    EXPECT_EQ(got.date, want.date) << want.id;
    EXPECT_EQ(got.status, want.status) << want.id;
    EXPECT_EQ(got.excluded, want.excluded) << want.id;
    EXPECT_EQ(got.description, want.description) << want.id;
    EXPECT_EQ(got.counterparty, want.counterparty) << want.id;
    EXPECT_EQ(got.category, want.category) << want.id;
  }
}

}  // namespace
}  // namespace wexo::teller::cache
