// The live refresh's one read of every stored row: each account's rows come
// as the store lists one account's rows, equal dates earliest stored first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "teller/cache/transactions.h"
#include "teller/dashboard/account_rows.h"
#include "teller/store_fixture.h"

namespace wexo {
namespace {

using teller::CachedTransaction;

class AccountRowsTest : public testing::StoreTest {};

std::vector<std::string> ids_of(const std::vector<CachedTransaction*>& rows) {
  std::vector<std::string> ids;
  for (const CachedTransaction* tx : rows) ids.push_back(tx->id);
  return ids;
}

TEST_F(AccountRowsTest, EachAccountsRowsComeAsTheStoreListsThatAccount) {
  // Stored one by one, so that the order of storing is the rowid order;
  // equal dates across and within accounts, and categories to carry.
  const struct {
    const char* id;
    const char* account;
    const char* date;
  } stored[] = {{"a1", "chk", "2026-01-10"}, {"b1", "card", "2026-01-10"}, {"a2", "chk", "2026-01-10"},
                {"a3", "chk", "2026-01-09"}, {"b2", "card", "2026-01-10"}, {"a4", "chk", "2026-01-11"},
                {"a5", "chk", "2026-01-10"}, {"c1", "imp", "2026-01-09"},  {"c2", "imp", "2026-01-09"}};
  for (const auto& row : stored) {
    teller::cache::upsert_transactions({testing::make_tx(row.id, row.account, "-1.00", row.date, "posted")});
  }
  testing::store_exec("INSERT INTO transaction_intelligence (tx_id, category) VALUES ('a2', 'Groceries')");

  const teller::dashboard::StoredRows rows = teller::dashboard::read_stored_rows();
  EXPECT_EQ(rows.rows.size(), std::size(stored));
  for (const char* account : {"chk", "card", "imp"}) {
    auto expected = teller::cache::get_cached_transactions(account);
    ASSERT_TRUE(expected.ok()) << account;
    const std::vector<CachedTransaction*> got = teller::dashboard::rows_of(rows, account);
    std::vector<std::string> expected_ids, expected_categories, got_categories;
    for (const CachedTransaction& tx : *expected) {
      expected_ids.push_back(tx.id);
      expected_categories.push_back(tx.category);
    }
    for (const CachedTransaction* tx : got) got_categories.push_back(tx->category);
    EXPECT_EQ(ids_of(got), expected_ids) << account;
    EXPECT_EQ(got_categories, expected_categories) << account;
  }
  EXPECT_EQ(ids_of(teller::dashboard::rows_of(rows, "chk")), (std::vector<std::string>{"a4", "a1", "a2", "a5", "a3"}));
  EXPECT_TRUE(teller::dashboard::rows_of(rows, "none").empty());
}

}  // namespace
}  // namespace wexo
