// The cached dashboard's kept text: answered again while the store is
// unchanged, written anew after any write, and written ahead by the warm-up.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "store_fixture.h"
#include "teller/cache/connection.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/purge.h"
#include "teller/cache/transactions.h"
#include "teller/dashboard/cached.h"

namespace wexo::teller::dashboard {
namespace {

using testing::make_tx;
using testing::store_exec;

constexpr const char* kListingLine = "[Teller] cached dashboard:";

// The value's own compact text, as the page must receive it.
std::string value_text() {
  auto value = cached_dashboard();
  return value ? value->dump(-1, ' ', false, json::error_handler_t::replace) : "<" + value.error() + ">";
}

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
  EXPECT_EQ(text().get(), first.get()) << "nothing was written, so nothing is written again";
}

TEST_F(CachedDashboardTextTest, AnEmptyStoreIsNoCache) {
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

const WriteCase kWrites[] = {
    {"a new transaction", [] { cache::upsert_transactions({imported("t3", "-30.00", "2024-01-03")}); }},
    {"a changed amount", [] { cache::upsert_transactions({imported("t2", "-25.00", "2024-01-02")}); }},
    {"a classification", [] { cache::save_tx_intelligence({{"t1", "debit", "card", "Groceries", ""}}); }},
    {"a raw statement", [] { store_exec("UPDATE transactions SET description = 'Renamed' WHERE id = 't1'"); }},
    {"another connection",
     [] {
       auto other = cache::open_cache_database(cache::store_file());
       ASSERT_TRUE(other.ok()) << other.error();
       ASSERT_TRUE(other->exec("UPDATE transactions SET date = '2024-02-01' WHERE id = 't1'").ok());
     }},
};

TEST_F(CachedDashboardTextTest, EveryWriteIsSeenByTheNextText) {
  for (const WriteCase& c : kWrites) {
    SCOPED_TRACE(c.name);
    SetUp();
    const SharedText before = text();
    ASSERT_TRUE(before);
    const std::string before_text = *before;
    c.write();
    const SharedText after = text();
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, value_text()) << c.name;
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
  EXPECT_EQ(log.messages(kListingLine).size(), 1u) << "the request found the text written";
  EXPECT_EQ(*first, value_text());

  // A write after the warm-up is in the next answer.
  cache::upsert_transactions({imported("t3", "-30.00", "2024-01-03")});
  const SharedText after = text();
  ASSERT_TRUE(after);
  EXPECT_EQ(*after, value_text());
  EXPECT_NE(*after, *first);
}

}  // namespace
}  // namespace wexo::teller::dashboard
