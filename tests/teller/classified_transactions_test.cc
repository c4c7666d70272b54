// The sankey's reader of classified rows: which dates it reads, in which
// order, with which classification, without the pending twins; and the
// sankey and the anomalies through the store agreeing with their
// computation over the common loader and the map of every classification.
#include "teller/cache/classified_transactions.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "store_fixture.h"
#include "synthetic_ledger.h"
#include "teller/anomalies/detect.h"
#include "teller/anomalies/insights.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/transactions.h"
#include "teller/sankey.h"

namespace wexo::teller::cache {
namespace {

using testing::make_tx;
using testing::store_exec;

// Stores small ledgers through the store fixture and checks what the reader of classified rows
// gives back, then checks that the sankey and the anomalies come out of the store as the same JSON
// as when they are computed from the loaded lists. The reader's tests insert rows, set
// classifications and the excluded flag by SQL, and compare rows by their amount text. The
// analyses' tests fill the store in SetUp and run both routes over it. Row order matters to both
// halves, because a sum of binary fractions depends on the order of adding.
class ClassifiedTransactionsTest : public testing::StoreTest {};

// The amounts of `txs`, which name the rows here.
std::vector<std::string> amounts_of(const std::vector<ClassifiedTransaction>& txs) {
  std::vector<std::string> amounts;
  for (const auto& tx : txs) amounts.push_back(tx.amount);
  return amounts;
}

struct PrefixCase {
  const char* name;
  std::string prefix;
  std::vector<std::string> ids;
};

TEST_F(ClassifiedTransactionsTest, ReadsTheDatesOfThePrefixInTheLoadersOrder) {
  // Inserted out of date order; equal dates keep the loader's order (the
  // later inserted first). Each row's amount text is its name.
  std::vector<CachedTransaction> rows;
  // The name serves as id and as amount, so one expected list fits both the amounts read here and
  // the ids of the common loader further down.
  for (const auto& [name, date] : std::vector<std::pair<std::string, std::string>>{
           {"mar1", "2025-03-01"}, {"feb", "2025-02-28"}, {"mar31", "2025-03-31"}, {"mar1b", "2025-03-01"},
           {"apr", "2025-04-01"}, {"y24", "2024-12-31"}, {"odd", "2025-03"}, {"high", "\xff\xff-01"}}) {
    rows.push_back(make_tx(name, "a", name, date));
  }
  upsert_transactions(rows);
  // Dates compare as text, newest first: "2025-03" is shorter than "2025-03-01" and sorts below
  // it, so odd comes after mar1 and before feb. The prefix "2025-03-" leaves odd out, since that
  // date has no second dash.
  const PrefixCase cases[] = {
      {"a month", "2025-03-", {"mar31", "mar1b", "mar1"}},
      {"a year", "2025-", {"apr", "mar31", "mar1b", "mar1", "odd", "feb"}},
      {"a prefix without the dash", "2025-03", {"mar31", "mar1b", "mar1", "odd"}},
      {"no rows", "2023-", {}},
      {"a prefix of 0xFF bytes has no end", "\xff", {"high"}},
      {"everything", "", {"high", "apr", "mar31", "mar1b", "mar1", "odd", "feb", "y24"}},
  };
  for (const PrefixCase& c : cases) {
    auto txs = load_classified_transactions(c.prefix);
    ASSERT_TRUE(txs.ok()) << c.name << ": " << txs.error();
    EXPECT_EQ(amounts_of(*txs), c.ids) << c.name;
  }
  auto all = get_all_cached_transactions();
  ASSERT_TRUE(all.ok());
  std::vector<std::string> loader_ids;
  for (const auto& tx : *all) loader_ids.push_back(tx.id);
  // The index points at the case with the empty prefix, so a case added before it must move the
  // index too.
  EXPECT_EQ(loader_ids, cases[5].ids) << "the common loader's order";
}

TEST_F(ClassifiedTransactionsTest, JoinsTheClassificationAndDropsPendingTwins) {
  // The twins have the same day but opposite signs, -4.00 pending and 4.00 posted, and still count
  // as one payment. The pending row of the next day has no posted partner and must stay.
  upsert_transactions({make_tx("plain", "a", "-1", "2025-03-01"), make_tx("empty", "a", "-2", "2025-03-02"),
                       make_tx("food", "a", "-3", "2025-03-03"), make_tx("twin", "a", "-4.00", "2025-03-04", "pending"),
                       make_tx("posted", "a", "4.00", "2025-03-04"), make_tx("alone", "a", "-5", "2025-03-05", "pending"),
                       make_tx("gone", "a", "-6", "2025-03-06"), make_tx("badcat", "a", "-7", "2025-03-07")});
  store_exec("INSERT INTO transaction_intelligence (tx_id, tx_type, category) VALUES ('empty', 'income', ''), "
             "('food', 'expense', 'Groceries'), ('badcat', '', X'01');"
             "UPDATE transactions SET excluded = 1 WHERE id = 'gone'");
  auto txs = load_classified_transactions("2025-03-");
  ASSERT_TRUE(txs.ok()) << txs.error();
  // This has to be an ASSERT, because the checks below pick rows by their place in this list.
  ASSERT_EQ(amounts_of(*txs), (std::vector<std::string>{"-6", "-5", "4.00", "-3", "-2", "-1"}))
      << "the pending twin and the row whose category is not text are left out";
  // Just the row with the unreadable category is logged as skipped; the pending twin goes without
  // such a message.
  EXPECT_EQ(log_.messages("[TellerCache] skipped row: ").size(), 1u);

  const ClassifiedTransaction& gone = (*txs)[0];
  // An excluded row is still returned, with its flag set, so leaving it out is up to the caller.
  EXPECT_TRUE(gone.excluded);
  EXPECT_EQ(gone.account_id, "a");
  EXPECT_EQ(gone.date, "2025-03-06");
  EXPECT_EQ(gone.status, "posted");
  EXPECT_EQ(gone.counterparty, "Shop");
  EXPECT_EQ(gone.tx_type, "card_payment");
  struct Joined {
    std::size_t index;
    const char* category;
    const char* classified_type;
  };
  // Places 3, 4 and 5 are food, empty and plain. An empty category and a missing classification
  // both read as "Uncategorized", but the stored type "income" survives the empty category.
  for (const Joined& j : {Joined{3, "Groceries", "expense"}, Joined{4, "Uncategorized", "income"},
                          Joined{5, "Uncategorized", ""}}) {
    EXPECT_EQ((*txs)[j.index].category, j.category) << j.index;
    EXPECT_EQ((*txs)[j.index].classified_type, j.classified_type) << j.index;
    EXPECT_FALSE((*txs)[j.index].excluded);
  }
}

// ---------------------------------------------------------------------------
// The analyses through the store against their computation over the common
// loader and the map of every classification.

class StoredAnalysesTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    // The override replaces the fixture's own set-up, so that one must be called by hand, ahead of
    // the first write.
    StoreTest::SetUp();
    ledger_ = testing::make_synthetic_ledger();
    // Cents that do not add up exactly in binary: the sums must be made in
    // the loader's order to come out the same.
    for (int i = 0; i < 40; ++i) {
      // For example, i = 1 gives "-1.11" on card at 2025-03-11, and i = 12 gives "12.12" on chk at
      // 2025-03-10.
      ledger_.transactions.push_back(make_tx("c" + std::to_string(i), i % 2 ? "card" : "chk",
                                             (i % 3 ? "-" : "") + std::to_string(i) + ".1" + std::to_string(i % 10),
                                             "2025-03-1" + std::to_string(i % 4)));
      ledger_.classifications.push_back({"c" + std::to_string(i), i % 3 ? "" : "income", "", "Shopping", ""});
    }
    upsert_transactions(ledger_.transactions);
    save_tx_intelligence(ledger_.classifications);
    for (const auto& [id, type] : ledger_.accounts) {
      store_exec("INSERT INTO cached_accounts (id, name, account_type) VALUES ('" + id + "', '" + id + "', '" + type +
                 "')");
    }
    // The flag is set after the upsert, since an UPDATE changes nothing while the row is not
    // there.
    for (const std::string& id : ledger_.excluded_ids) {
      store_exec("UPDATE transactions SET excluded = 1 WHERE id = '" + id + "'");
    }
  }

  testing::SyntheticLedger ledger_;
};

TEST_F(StoredAnalysesTest, SankeyOfEveryPeriodEqualsItsComputationOverTheLoader) {
  auto txs = ensure_cached_transactions();
  auto intelligence = load_all_tx_intelligence();
  auto accounts = load_account_types();
  ASSERT_TRUE(txs.ok() && intelligence.ok() && accounts.ok());
  std::vector<std::string> periods = {"", "2024", "2025", "2025-3", "2026"};
  for (int month = 1; month <= 12; ++month) {
    // Months 1 to 6 become 2025-01 to 2025-06, and months 7 to 12 become 2024-07 to 2024-12.
    periods.push_back((month < 7 ? "2025-" : "2024-") + std::string(month < 10 ? "0" : "") + std::to_string(month));
  }
  for (const json& options : {json::object(), json{{"exclude_transfers", false}}}) {
    for (const std::string& period : periods) {
      // The expected side gets every transaction and has to narrow them to the period itself,
      // while build_sankey gets nothing but the period and the options.
      const json expected = sankey::compute_sankey(period, options, *txs, *intelligence, *accounts);
      EXPECT_EQ(sankey::build_sankey(period, options), expected) << period << " " << options.dump();
    }
  }
}

TEST_F(StoredAnalysesTest, AnomaliesEqualTheirComputationOverTheLoader) {
  auto txs = ensure_cached_transactions();
  auto intelligence = load_all_tx_intelligence();
  ASSERT_TRUE(txs.ok() && intelligence.ok());
  json expected = json::array();
  for (const auto& finding : anomalies::detect_anomalies(*txs, *intelligence, 8)) {
    expected.push_back(anomalies::to_insight(finding));
  }
  // Without this floor two empty lists would also be equal, and the comparison would prove
  // nothing.
  ASSERT_GE(expected.size(), 5u);
  EXPECT_EQ(anomalies::anomaly_insights(8), (json{{"insights", expected}}));
}

}  // namespace
}  // namespace wexo::teller::cache
