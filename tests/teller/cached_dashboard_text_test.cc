// The cached dashboard's kept text: answered again while the store is
// unchanged, written anew after any write, and written ahead by the warm-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>
#include <string>
#include <utility>

#include "store_fixture.h"
#include "teller/cache/accounts.h"
#include "teller/cache/connection.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/purge.h"
#include "teller/cache/transactions.h"
#include "teller/dashboard/cached.h"

namespace wexo::teller::dashboard {
namespace {

using testing::make_tx;
using testing::store_exec;

// Beginning of the log line that the tests count to learn whether the store was read for a
// dashboard.
constexpr const char* kListingLine = "[Teller] cached dashboard:";

// The value's own compact text, as the page must receive it.
std::string value_text() {
  // Compact, with non-ASCII characters left unescaped; the replace handler substitutes invalid
  // UTF-8, where the default one would throw. An error comes back in angle brackets, which no JSON
  // text begins with, so it cannot pass for a dashboard.
  auto value = cached_dashboard();
  return value ? value->dump(-1, ' ', false, json::error_handler_t::replace) : "<" + value.error() + ">";
}

// On an error this records a failure and returns an empty pointer, so callers assert the result
// before they dereference it.
SharedText text() {
  auto answer = cached_dashboard_text();
  EXPECT_TRUE(answer.ok()) << answer.error();
  return answer ? *answer : SharedText();
}

// An imported row: the pseudo account of its import lists it without an account row.
CachedTransaction imported(std::string id, std::string amount, std::string date) {
  CachedTransaction tx = make_tx(std::move(id), "import", std::move(amount), std::move(date));
  tx.source_type = "import";
  tx.import_job_id = "job_1";
  return tx;
}

class CachedDashboardTextTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    cache::upsert_transactions({imported("t1", "-10.00", "2024-01-01"), imported("t2", "-20.00", "2024-01-02")});
  }
};

TEST_F(CachedDashboardTextTest, AnUnchangedStoreGivesTheKeptText) {
  const SharedText first = text();
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, value_text());
  // Compares addresses and not contents: a text written anew from the same store would have equal
  // contents and hide the extra work.
  EXPECT_EQ(text().get(), first.get()) << "nothing was written, so nothing is written again";
}

TEST_F(CachedDashboardTextTest, AnEmptyStoreIsNoCache) {
  // Makes sure that a text is already kept, so the wipe has to displace it and not merely find
  // nothing there.
  ASSERT_TRUE(text());
  ASSERT_TRUE(cache::wipe_all_user_data().ok());
  const auto answer = cached_dashboard_text();
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), kNoCache);
}

struct WriteCase {
  const char* name;
  std::function<void()> write;
};

// The writes take different ways into the store: inserting a row, changing one, touching only the
// classifications, running SQL past the cache functions, and writing from a second connection.
const WriteCase kWrites[] = {
    {"a new transaction", [] { cache::upsert_transactions({imported("t3", "-30.00", "2024-01-03")}); }},
    {"a changed amount", [] { cache::upsert_transactions({imported("t2", "-25.00", "2024-01-02")}); }},
    {"a classification", [] { cache::save_tx_intelligence({{"t1", "debit", "card", "Groceries", ""}}); }},
    {"a raw statement", [] { store_exec("UPDATE transactions SET description = 'Renamed' WHERE id = 't1'"); }},
    {"another connection",
     [] {
       // Opens the same file a second time. SQLite's change counters cover only their own
       // connection, so this write cannot be noticed from what the store's connection has itself
       // changed. A failed ASSERT in here leaves only the lambda, not the test.
       auto other = cache::open_cache_database(cache::store_file());
       ASSERT_TRUE(other.ok()) << other.error();
       ASSERT_TRUE(other->exec("UPDATE transactions SET date = '2024-02-01' WHERE id = 't1'").ok());
     }},
};

TEST_F(CachedDashboardTextTest, EveryWriteIsSeenByTheNextText) {
  for (const WriteCase& c : kWrites) {
    SCOPED_TRACE(c.name);
    // Runs the fixture's set-up again to put t1 and t2 back in before the next write.
    SetUp();
    const SharedText before = text();
    ASSERT_TRUE(before);
    // A copy of the contents, not another pointer to them, so that a later change to the shared
    // text would show.
    const std::string before_text = *before;
    c.write();
    const SharedText after = text();
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, value_text()) << c.name;
    // Without this check a write that does not show in the dashboard would let a stale text pass
    // the comparison above.
    EXPECT_NE(*after, before_text) << c.name << ": the write changed the dashboard";
    EXPECT_EQ(*before, before_text) << c.name << ": a text already handed out stays as it was";
    EXPECT_EQ(text().get(), after.get()) << c.name << ": the new text is kept in turn";
  }
}

TEST_F(CachedDashboardTextTest, TheWarmUpWritesTheTextThatTheFirstRequestFinds) {
  testing::LogCapture log;
  warm_cached_dashboard();
  ASSERT_EQ(log.messages(kListingLine).size(), 1u) << "the warm-up read the store";
  const SharedText first = text();
  ASSERT_TRUE(first);
  // Counted before value_text() is called, because that builds the dashboard again and could log a
  // line of its own.
  EXPECT_EQ(log.messages(kListingLine).size(), 1u) << "the request found the text written";
  EXPECT_EQ(*first, value_text());

  // A write after the warm-up is in the next answer.
  cache::upsert_transactions({imported("t3", "-30.00", "2024-01-03")});
  const SharedText after = text();
  ASSERT_TRUE(after);
  EXPECT_EQ(*after, value_text());
  EXPECT_NE(*after, *first);
}

// A ledger whose dates tie across accounts and within one, with pending
// twins, a lone pending row, classified and unclassified rows, two stored
// accounts and two imports, stored in an order unlike the date order.
void store_mixed_ledger() {
  cache::upsert_cached_accounts({{{"id", "acc_b"}, {"name", "B"}, {"type", "depository"}},
                                 {{"id", "acc_a"}, {"name", "A"}, {"type", "credit"}}});
  std::vector<CachedTransaction> txs;
  const char* accounts[] = {"acc_a", "acc_b", "import_z", "import_y"};
  // The three cycles (4 accounts, 9 days, 6 amounts) repeat together after 36 rows. So r0 and r36
  // are both in acc_a on 2024-03-10 with the amount -0.00, and only a further tie-break can order
  // them. r9 has the same day in import_y, a tie across accounts.
  for (int i = 0; i < 60; ++i) {
    const std::string account = accounts[(i * 7) % 4];
    const std::string date = "2024-03-" + std::to_string(10 + (i * 5) % 9);
    CachedTransaction tx = account.starts_with("import") ? imported("r" + std::to_string(i), "-1.00", date)
                                                         : make_tx("r" + std::to_string(i), account, "-1.00", date);
    // Puts back the account that imported() replaced with its fixed "import"; without this the two
    // imports would fall into one account.
    tx.account_id = account;
    tx.amount = "-" + std::to_string(i % 6) + ".00";
    txs.push_back(std::move(tx));
  }
  // Pending twins of posted rows (the amount's sign aside), and a pending row without a twin.
  txs.push_back(make_tx("p1", "acc_a", "0.00", "2024-03-18", "pending"));
  // txs[5] is in import_y with -5.00 on 2024-03-17, so this pending row of 5.00 matches it in all
  // but the sign.
  CachedTransaction imported_twin = imported("p2", "5.00", txs[5].date);
  imported_twin.account_id = txs[5].account_id;
  imported_twin.status = "pending";
  txs.push_back(std::move(imported_twin));
  txs.push_back(make_tx("p3", "acc_b", "-99.00", "2024-03-18", "pending"));
  cache::upsert_transactions(txs);
  // Covers three states: rows with a category, r2 with a classification whose category is empty,
  // and the remaining rows with no classification.
  cache::save_tx_intelligence({{"r1", "debit", "card", "Groceries", ""},
                               {"r2", "debit", "card", "", ""},
                               {"r9", "debit", "card", "Travel", ""},
                               {"p3", "debit", "card", "Dining", ""}});
}

TEST_F(CachedDashboardTextTest, TheNewestRowsAreTheHeadOfTheWholeListing) {
  store_mixed_ledger();
  const json whole = json::parse(*text());
  const json& rows = whole["transactions"];
  // There are only 60 posted rows, so a longer listing must contain at least one pending row.
  ASSERT_GT(rows.size(), 60u);
  // Runs from no rows to two more than exist. Every cut in between is tried, including those that
  // fall among rows of one date, where an unstable order would show.
  for (std::size_t newest = 0; newest <= rows.size() + 2; ++newest) {
    auto head = cached_dashboard_newest_text(newest);
    ASSERT_TRUE(head.ok()) << newest << ": " << head.error();
    // Only the transactions are shortened; every other member must equal that of the whole
    // dashboard, not be worked out from the rows that are left.
    json expected = whole;
    expected["transactions"] =
        json(std::vector<json>(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(std::min(newest, rows.size()))));
    EXPECT_EQ(*head, expected.dump()) << "the newest " << newest;
  }
}

// An empty store is an error here too, not a dashboard with an empty list.
TEST_F(CachedDashboardTextTest, TheNewestRowsOfAnEmptyStoreAreNoCache) {
  ASSERT_TRUE(cache::wipe_all_user_data().ok());
  const auto answer = cached_dashboard_newest_text(5);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), kNoCache);
}

}  // namespace
}  // namespace wexo::teller::dashboard
