// Helpers for the store's tests: a fixture that empties the store before
// each test, raw statements on the store's connection, a capture of the log
// events, and a builder of transaction records.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/log.h"
#include "teller/cache/connection.h"
#include "teller/cache/purge.h"
#include "teller/types.h"

namespace wexo::testing {

// Collects every log event while it lives.
class LogCapture {
 public:
  struct Event {
    log::Level level;
    std::string message;
  };

  LogCapture() {
    previous_ = log::set_sink([this](log::Level level, std::string_view message) {
      std::lock_guard lock(mutex_);
      events_.push_back({level, std::string(message)});
    });
  }
  ~LogCapture() { log::set_sink(std::move(previous_)); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The messages that begin with `prefix`, in order.
  std::vector<std::string> messages(std::string_view prefix = "") const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const Event& e : events_) {
      if (std::string_view(e.message).starts_with(prefix)) out.push_back(e.message);
    }
    return out;
  }

  std::vector<Event> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Event> events_;  // guarded by mutex_
  log::Sink previous_;
};

// Runs `sql` (one or more statements) on the store's connection.
inline void store_exec(const std::string& sql) {
  auto conn = teller::cache::db();
  ASSERT_TRUE(conn.ok()) << conn.error();
  const Status done = (*conn)->exec(sql.c_str());
  ASSERT_TRUE(done.ok()) << sql << ": " << done.error();
}

// The first column of the first row of `sql` as text ("<null>" for NULL).
inline std::string store_text(const std::string& sql) {
  auto conn = teller::cache::db();
  if (!conn) return "<" + conn.error() + ">";
  auto stmt = (*conn)->prepare(sql);
  if (!stmt) return "<" + stmt.error() + ">";
  if (stmt->step() != SQLITE_ROW) return "<no row>";
  const auto* text = sqlite3_column_text(stmt->get(), 0);
  return text ? reinterpret_cast<const char*>(text) : "<null>";
}

inline std::int64_t store_count(const std::string& table) {
  return std::stoll(store_text("SELECT COUNT(*) FROM " + table));
}

// A bank transaction with the given fields and plain values for the rest.
inline teller::CachedTransaction make_tx(std::string id, std::string account_id, std::string amount,
                                         std::string date, std::string status = "posted") {
  teller::CachedTransaction tx;
  tx.id = std::move(id);
  tx.account_id = std::move(account_id);
  tx.amount = std::move(amount);
  tx.date = std::move(date);
  tx.description = "Purchase " + tx.id;
  tx.category = "bank category";
  tx.counterparty = "Shop";
  tx.tx_type = "card_payment";
  tx.status = std::move(status);
  return tx;
}

// Every test starts from an empty store (all 29 tables).
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Status wiped = teller::cache::wipe_all_user_data();
    ASSERT_TRUE(wiped.ok()) << wiped.error();
    store_exec("DELETE FROM merchant_logos; DELETE FROM category_rules;");
    log_.clear();
  }

  LogCapture log_;
};

}  // namespace wexo::testing
