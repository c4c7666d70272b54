#include "teller/cache/transaction_months.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/json.h"
#include "teller/cache/accounts.h"
#include "teller/cache/statements.h"

namespace wexo::teller::cache {
namespace {

// The month of the first date above ?1, from the date index.
constexpr const char* kFirstMonthAfter =
    "SELECT substr(date, 1, 7) FROM transactions INDEXED BY idx_txn_date WHERE date > ?1 ORDER BY date LIMIT 1";

// Whether a row dated from ?1 to ?2 belongs to one of ?3 (a JSON array of
// account ids); the date index finds the month's rows.
constexpr const char* kListedRowBetween =
    "SELECT EXISTS (SELECT 1 FROM transactions INDEXED BY idx_txn_date WHERE date >= ?1 AND date <= ?2 "
    "AND account_id IN (SELECT value FROM json_each(?3)))";

// U+10FFFF sorts above every character: a month followed by it sorts above
// every date of the month.
constexpr std::string_view kAboveEveryCharacter = "\xF4\x8F\xBF\xBF";

// The characters of UTF-8 `text`, as the engine's substr and length count them.
std::size_t characters(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// The first step's row of `stmt`, or nothing after its last; fails with the
// engine's message.
Result<bool> stepped_to_row(Statement& stmt) {
  const int rc = stmt.step();
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return fail(stmt.error());
}

// The month of the first date above `after`, or nothing when none is.
Result<std::optional<std::string>> first_month_after(Connection& conn, const std::string& after) {
  auto stmt = prepare_bound(conn, kFirstMonthAfter, {after});
  if (!stmt) return std::move(stmt).take_error();
  auto row = stepped_to_row(*stmt);
  if (!row) return std::move(row).take_error();
  if (!*row) return std::optional<std::string>{};
  return std::optional<std::string>{RowReader(stmt->get()).text(0)};
}

Result<bool> listed_row_between(Connection& conn, const std::string& first, const std::string& last,
                                const std::string& accounts) {
  auto stmt = prepare_bound(conn, kListedRowBetween, {first, last, accounts});
  if (!stmt) return std::move(stmt).take_error();
  auto row = stepped_to_row(*stmt);
  if (!row) return std::move(row).take_error();
  return *row && RowReader(stmt->get()).integer_or_none(0).value_or(0) != 0;
}

}  // namespace

// A month at a time on the date index: a seek for the first date past the
// month before, and one for a row of a listed account within the month, so
// that a long history costs its months rather than its rows. A date of fewer
// than seven characters is a month of its own; the next starts above it.
Result<std::vector<std::string>> listed_transaction_months() {
  auto accounts = load_cached_accounts();
  if (!accounts) return std::move(accounts).take_error();
  auto imported = account_ids_without_account_row();
  if (!imported) return std::move(imported).take_error();
  json listed = std::move(*imported);
  for (const json& account : *accounts) {
    if (const auto id = find_text(account, "id")) listed.push_back(std::string(*id));
  }
  const std::string ids = listed.dump();

  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  std::vector<std::string> months;
  std::string after;  // every dated row sorts above the empty text
  for (;;) {
    auto month = first_month_after(**conn, after);
    if (!month) return std::move(month).take_error();
    if (!*month) return months;
    std::string last = **month;
    if (characters(last) >= 7) last += kAboveEveryCharacter;
    auto held = listed_row_between(**conn, **month, last, ids);
    if (!held) return std::move(held).take_error();
    if (*held) months.push_back(std::move(**month));
    after = std::move(last);
  }
}

}  // namespace wexo::teller::cache
