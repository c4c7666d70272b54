// The summary texts behind the two fingerprints, and what changes them.
#include "teller/cache/fingerprints.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store_fixture.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/transactions.h"

namespace wexo::teller::cache {
namespace {

using testing::make_tx;
using testing::store_exec;

class FingerprintsTest : public testing::StoreTest {};

std::string value(const Result<std::string>& r) { return r.ok() ? *r : "<" + r.error() + ">"; }

TEST_F(FingerprintsTest, EmptyStoreAndOneTransactionGiveTheirSummaries) {
  EXPECT_EQ(value(transaction_summary()), "0|||");
  EXPECT_EQ(value(intelligence_summary()), "0||0|0");
  // Digests computed independently of the program (sha256sum of the texts).
  EXPECT_EQ(value(transaction_fingerprint()), "2ecdc0712cc25877282a9a50b7fbdd0a8af9ab56d8d395beb17db1e2dd8ca0b1");
  EXPECT_EQ(value(intelligence_fingerprint()), "4048be849dfa288516b70b77363565a64a0027315d51621cf855a334d63b888a");

  upsert_transactions({make_tx("t1", "a", "-5.00", "2024-01-31")});
  EXPECT_EQ(value(transaction_summary()), "1|2024-01-31|-5.00|t1");
  EXPECT_EQ(value(transaction_fingerprint()), "f3cb56471f157912f9f434b05fa585c71b4a5d8fe8146ee9ac59aee5db86518c");
}

TEST_F(FingerprintsTest, AmountsOfThe500LowestIdsAndIdsOfThe10Newest) {
  std::vector<CachedTransaction> txs;
  for (int i = 1; i <= 600; ++i) {
    // Dates repeat so that the ten newest include ties broken by the larger id.
    txs.push_back(make_tx("t" + std::to_string(i), "a", std::to_string(i), "2024-01-" + std::to_string(10 + i % 20)));
  }
  upsert_transactions(txs);
  const std::string summary = value(transaction_summary());
  const auto part = [&summary](int n) {
    std::size_t start = 0;
    for (int i = 0; i < n; ++i) start = summary.find('|', start) + 1;
    return summary.substr(start, summary.find('|', start) - start);
  };
  EXPECT_EQ(part(0), "600");
  EXPECT_EQ(part(1), "2024-01-29");
  // Ids in text order: t1, t10, t100, t101, ..., so "100" comes third and
  // the 500th id is t549.
  const std::string amounts = part(2);
  EXPECT_TRUE(amounts.starts_with("1,10,100,101,")) << amounts.substr(0, 40);
  EXPECT_TRUE(amounts.ends_with(",547,548,549")) << amounts.substr(amounts.size() - 40);
  EXPECT_EQ(std::count(amounts.begin(), amounts.end(), ','), 499);
  // Date 2024-01-29 holds i % 20 == 19: t599, t579, ... t19; ordered by id descending as text.
  EXPECT_EQ(part(3), "t99,t79,t599,t59,t579,t559,t539,t519,t499,t479");

  const std::string before = value(transaction_fingerprint());
  store_exec("UPDATE transactions SET description = 'changed', status = 'pending', excluded = 1");
  EXPECT_EQ(value(transaction_fingerprint()), before) << "descriptions, statuses and flags are not summarised";
  store_exec("UPDATE transactions SET amount = '0' WHERE id = 't600'");  // outside the 500 lowest ids
  EXPECT_EQ(value(transaction_fingerprint()), before);
  store_exec("UPDATE transactions SET amount = '0' WHERE id = 't2'");
  EXPECT_NE(value(transaction_fingerprint()), before);
}

TEST_F(FingerprintsTest, ClassificationsEditsAndSplitsChangeTheIntelligenceSummary) {
  save_tx_intelligence({{"t1", "debit", "card", "Groceries", ""}});
  store_exec("UPDATE transaction_intelligence SET classified_at = '2024-05-01 10:00:00'");
  EXPECT_EQ(value(intelligence_summary()), "1|2024-05-01 10:00:00|0|0");
  store_exec("INSERT INTO transaction_edits (id, tx_id, op_type, op_payload_json) VALUES ('e1', 't1', 'note_set', '{}');"
             "INSERT INTO transaction_splits (split_id, tx_id, line_no, amount, category) VALUES "
             "('s1', 't1', 1, 1.5, 'Food'), ('s2', 't1', 2, 2.5, 'Fun');");
  EXPECT_EQ(value(intelligence_summary()), "1|2024-05-01 10:00:00|1|2");
  const std::string before = value(intelligence_fingerprint());
  store_exec("DELETE FROM transaction_splits WHERE split_id = 's2'");
  EXPECT_NE(value(intelligence_fingerprint()), before);
}

}  // namespace
}  // namespace wexo::teller::cache
