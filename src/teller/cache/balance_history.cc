#include "teller/cache/balance_history.h"

#include <cmath>
#include <optional>
#include <unordered_map>
#include <utility>

#include "common/calendar.h"
#include "common/decimal_text.h"
#include "common/log.h"
#include "common/money.h"
#include "teller/cache/accounts.h"
#include "teller/cache/statements.h"

namespace wexo::teller::cache {
namespace {

constexpr const char* kUpsertSnapshot =
    "INSERT OR REPLACE INTO balance_history (account_id, snapshot_date, balance_ledger, balance_available, "
    "account_type, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, datetime('now'))";

constexpr const char* kCountEarlier =
    "SELECT COUNT(*) FROM balance_history WHERE account_id = ?1 AND snapshot_date < ?2";

constexpr const char* kWindowTransactions =
    "SELECT date, amount FROM transactions WHERE account_id = ?1 AND date >= ?2 AND date <= ?3";

constexpr const char* kInsertBackfilled =
    "INSERT OR IGNORE INTO balance_history (account_id, snapshot_date, balance_ledger, balance_available, "
    "account_type, updated_at) VALUES (?1, ?2, ?3, NULL, ?4, datetime('now'))";

// A timeline's statement gives the point (column 0), the ledger and
// available balances and the account type, ordered by point.
struct Timeline {
  const char* sql;
  const char* query_failed;
  const char* row_map_failed;
};

// Per account and month, the snapshot with the latest date of that month.
constexpr Timeline kMonthly = {
    "SELECT month, balance_ledger, balance_available, account_type FROM ("
    "SELECT substr(snapshot_date, 1, 7) AS month, balance_ledger, balance_available, account_type, "
    "ROW_NUMBER() OVER (PARTITION BY account_id, substr(snapshot_date, 1, 7) ORDER BY snapshot_date DESC) AS rn "
    "FROM balance_history) WHERE rn = 1 ORDER BY month ASC",
    "[TellerCache] balance timeline query failed: ", "[TellerCache] balance timeline row map failed: "};

constexpr Timeline kDaily = {
    "SELECT snapshot_date, balance_ledger, balance_available, account_type FROM balance_history "
    "ORDER BY snapshot_date ASC",
    "[TellerCache] daily balance timeline query failed: ", "[TellerCache] daily balance timeline row map failed: "};

double account_value(const std::optional<std::string>& ledger, const std::optional<std::string>& available,
                     std::string_view account_type) {
  std::optional<double> value;
  if (ledger) value = parse_decimal(*ledger);
  if (!value && available) value = parse_decimal(*available);
  const double v = value.value_or(0);
  return is_debt_account_type(account_type) ? -std::abs(v) : v;
}

std::vector<BalancePoint> load_timeline(const Timeline& timeline, std::int32_t limit) {
  auto conn = db();
  if (!conn) {
    log::warn(timeline.query_failed + conn.error());
    return {};
  }
  auto stmt = (*conn)->prepare(timeline.sql);
  if (!stmt) {
    log::warn(timeline.query_failed + stmt.error());
    return {};
  }
  std::vector<BalancePoint> points;
  int rc;
  while ((rc = stmt->step()) == SQLITE_ROW) {
    RowReader row(stmt->get());
    std::string period = row.text(0);
    const auto ledger = row.text_or_null(1);
    const auto available = row.text_or_null(2);
    const std::string account_type = row.text(3);
    if (!row.finish(0).ok()) continue;  // these readers leave such rows out without a word
    const double value = account_value(ledger, available, account_type);
    if (points.empty() || points.back().period != period) {
      points.push_back({std::move(period), value});
    } else {
      points.back().total += value;
    }
  }
  if (rc != SQLITE_DONE) {
    log::warn(timeline.row_map_failed + stmt->error());
    return {};
  }
  if (limit > 0 && points.size() > static_cast<std::size_t>(limit)) {
    points.erase(points.begin(), points.end() - limit);
  }
  return points;
}

// True when the account has a snapshot dated before `today`; a count that
// fails counts as no history.
bool has_earlier_history(Connection& conn, std::string_view account_id, std::string_view today) {
  return integer_or_zero(conn, kCountEarlier, {account_id, today}) > 0;
}

using DailySums = std::unordered_map<std::string, double>;

// The sum of the account's amounts per date from `first` to `last`, both
// included; an amount that does not parse counts 0. Nothing, after logging,
// when the statement cannot be prepared or run: a partial sum would leave
// wrong balances that no later backfill corrects.
std::optional<DailySums> daily_sums(Connection& conn, std::string_view account_id, std::string_view first,
                                    std::string_view last) {
  auto stmt = conn.prepare(kWindowTransactions);
  if (!stmt) {
    log::warn("[TellerCache] backfill prepare failed: " + stmt.error());
    return std::nullopt;
  }
  if (Status bound = stmt->bind_all({account_id, first, last}); !bound) {
    log::warn("[TellerCache] backfill query failed: " + bound.error());
    return std::nullopt;
  }
  DailySums sums;
  int rc;
  while ((rc = stmt->step()) == SQLITE_ROW) {
    RowReader row(stmt->get());
    std::string date = row.text(0);
    const std::string amount = row.text(1);
    if (auto read = row.finish(0); !read) {
      log_skipped_row(read.error());
      continue;
    }
    sums[std::move(date)] += parse_decimal(amount).value_or(0);
  }
  if (rc != SQLITE_DONE) {
    log::warn("[TellerCache] backfill query failed: " + stmt->error());
    return std::nullopt;
  }
  return sums;
}

}  // namespace

bool is_debt_account_type(std::string_view account_type) {
  return account_type == "credit" || account_type == "loan" || account_type == "line_of_credit";
}

void upsert_balance_snapshots(const std::vector<json>& accounts) {
  const std::string today = local_date_today();
  auto conn = db();
  if (!conn) return;
  auto stmt = (*conn)->prepare(kUpsertSnapshot);
  if (!stmt) return;
  for (const json& account : accounts) {
    const std::string id = account_text(account, "id");
    if (id.empty()) continue;
    const auto ledger = balance_member(account, "balance_ledger");
    const auto available = balance_member(account, "balance_available");
    if (!ledger && !available) continue;
    // A balance without a text is stored as NULL. A failed row is skipped
    // on purpose: the next refresh writes it again.
    (void)stmt->run_with({id, today, ledger, available, account_text(account, "type")});
  }
}

void backfill_balance_history_from_transactions(std::string_view account_id, std::string_view account_type,
                                                std::int64_t days, double current_balance) {
  if (account_id.empty() || days < 1) return;
  const std::string today = local_date_today();
  auto conn = db();
  if (!conn) {
    log::warn("[TellerCache] backfill prepare failed: " + conn.error());
    return;
  }
  if (has_earlier_history(**conn, account_id, today)) return;
  // A window reaching before year 0 reads every earlier transaction.
  const std::string first = add_days(today, -days).value_or("0000-01-01");
  const auto sums = daily_sums(**conn, account_id, first, today);
  if (!sums) return;
  auto insert = (*conn)->prepare(kInsertBackfilled);
  if (!insert) {
    log::warn("[TellerCache] backfill insert prepare failed: " + insert.error());
    return;
  }

  // Walking back from today: each date holds the balance at the end of that
  // day; the day before it is this one less its signed amounts (more, for a
  // debt account, whose charges raise the balance).
  const double factor = is_debt_account_type(account_type) ? 1.0 : -1.0;
  double balance = current_balance;
  std::int64_t written = 0;
  for (std::int64_t i = 0; i <= days; ++i) {
    const auto date = add_days(today, -i);
    if (!date) break;  // before year 0: no date left to write
    // A row kept by OR IGNORE counts as written too.
    if (insert->run_with({account_id, *date, shortest_decimal_text(balance), account_type})) ++written;
    if (const auto sum = sums->find(*date); sum != sums->end()) balance += factor * sum->second;
  }
  log::info("[TellerCache] backfilled " + std::to_string(written) + " balance_history rows for account " +
            std::string(account_id) + " (" + std::to_string(days) + " days)");
}

std::vector<BalancePoint> load_balance_timeline(std::int32_t months) { return load_timeline(kMonthly, months); }

std::vector<BalancePoint> load_balance_timeline_daily(std::int32_t days) { return load_timeline(kDaily, days); }

}  // namespace wexo::teller::cache
