/*
 * Turns store rows into command replies and works out net worth afresh on each snapshot, keeping
 * no state between calls. A snapshot checks the month count, sums the bank accounts, then signs
 * and sums each manual account and keeps its sorted valuations, from which the timeline is built
 * last. Both totals and the timeline take their signs from signed_value, so debts lower them
 * alike. A store error ends the operation at once and becomes its result.
 */
#include "teller/manual_accounts.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/calendar.h"
#include "common/money.h"
#include "common/text.h"
#include "common/uuid.h"
#include "teller/cache/accounts.h"
#include "teller/cache/balance_history.h"
#include "teller/cache/manual_accounts.h"

namespace wexo::teller::manual_accounts {
namespace {

namespace store = ::wexo::teller::cache;

constexpr std::int64_t kDefaultMonthsBack = 12;

// A liability's value counts against net worth whatever sign it was given.
double signed_value(double value, bool debt) { return debt ? -std::abs(value) : value; }

std::string account_kind(const json& account) { return text_member(account, "account_kind", "asset_cash"); }

// The ledger balance when it reads as a number, else the available balance
// (0 when it does not read), else 0.
double bank_balance(const json& account) {
  if (auto ledger = find_text(account, "balance_ledger")) {
    // A ledger of "0" reads as a number and wins over an available "25.50"; a ledger of "n/a"
    // falls through and gives 25.5.
    if (auto value = parse_decimal(*ledger)) return *value;
  }
  if (auto available = find_text(account, "balance_available")) return parse_decimal(*available).value_or(0);
  return 0;
}

Result<std::int64_t> months_back_of(const json& range) {
  // Both arms give an iterator of `range` itself, and a range that is no object, such as null,
  // takes the default.
  const auto it = range.is_object() ? range.find("months_back") : range.end();
  if (!range.is_object() || it == range.end()) return kDefaultMonthsBack;
  // The JSON library holds a parsed 6 as unsigned but one built from a signed C++ integer as
  // signed, so both forms are tested. 6.5, "6" and -1 fail the test and give the default, not an
  // error.
  const bool non_negative_integer =
      it->is_number_unsigned() || (it->is_number_integer() && it->get<std::int64_t>() >= 0);
  if (!non_negative_integer) return kDefaultMonthsBack;
  // Each month is a step of calendar arithmetic and a pass over every
  // valuation, so the count is bounded rather than wrapped or trusted.
  if (it->get<std::uint64_t>() > static_cast<std::uint64_t>(kMaxMonthsBack)) {
    // The comparison is unsigned because a count such as 9223372036854775808 would turn negative
    // as a signed number and pass under the limit.
    return fail("months_back must be at most " + std::to_string(kMaxMonthsBack) + ", got " + it->dump());
  }
  // The value now lies between 0 and kMaxMonthsBack, so the conversion cannot overflow. Zero is
  // kept and gives an empty timeline.
  return it->get<std::int64_t>();
}

// The bank side of a snapshot; `total` is the sum of the signed balances in `entries`.
struct BankPart {
  json entries = json::array();
  double total = 0;
};

Result<BankPart> bank_part() {
  auto accounts = store::load_cached_accounts();
  if (!accounts) return std::move(accounts).take_error();
  BankPart part;
  for (const json& account : *accounts) {
    const std::string type = text_member(account, "type");
    // A "credit" account with "250.00" counts as -250, and so does one with "-250.00". An account
    // of no debt type keeps its sign, so an overdraft of -40 lowers the total.
    const double balance = signed_value(bank_balance(account), store::is_debt_account_type(type));
    // A missing id, name or institution goes out as null, so the keys of an entry do not vary.
    const auto institution = account.find("institution");
    part.entries.push_back({{"id", account.value("id", json())},
                            {"name", account.value("name", json())},
                            {"institution", institution == account.end() ? json() : *institution},
                            {"type", type},
                            {"balance", balance}});
    part.total += balance;
  }
  return part;
}

// One manual account as the timeline reads it: its kind and its valuations
// sorted newest first.
struct ValuedAccount {
  bool liability = false;
  std::vector<json> valuations;
};

// The account's latest valuation dated on or before `cut_off`, signed; 0 when
// it has none. Dates compare as text, which orders canonical dates.
double value_at(const ValuedAccount& account, std::string_view cut_off) {
  // The first match is the latest only because the list runs newest first. With 500 dated
  // 2024-03-10 and 300 dated 2024-01-05, a cut-off of 2024-02-15 gives 300 and one of 2024-01-01
  // gives 0.
  for (const json& valuation : account.valuations) {
    if (text_member(valuation, "effective_date") <= cut_off) {
      return signed_value(number_member(valuation, "value"), account.liability);
    }
  }
  return 0;
}

// `today` moved back `months` calendar months, the day clamped to the end
// of the target month.
std::chrono::year_month_day months_before(std::chrono::year_month_day today, std::int64_t months) {
  // The months are subtracted without the day, which may not exist in the target month: one month
  // before 2024-03-31 is first 2024-02, whose last day 29 then replaces 31. Years are crossed too:
  // 2024-01-15 less two months is 2023-11-15.
  const std::chrono::year_month target = today.year() / today.month() - std::chrono::months(months);
  const std::chrono::day last = (target / std::chrono::last).day();
  return target / std::min(today.day(), last);
}

Result<json> timeline(const std::vector<ValuedAccount>& accounts, std::int64_t months_back,
                      std::chrono::year_month_day today) {
  json points = json::array();
  // Runs oldest first and ends at `today` itself: three months on 2024-05-15 give the cut-offs
  // 2024-03-15, 2024-04-15 and 2024-05-15.
  for (std::int64_t i = months_back; i >= 1; --i) {
    const auto cut_off = format_date(months_before(today, i - 1));
    // Unreachable for any date of years 100 to 9999, since the count is bounded.
    if (!cut_off) return fail("Cannot form the date " + std::to_string(i - 1) + " months before today");
    double total = 0;
    // Points read valuations alone, while the snapshot's manual_total reads current_value, so an
    // account without valuations adds 0 here and its current value there.
    for (const ValuedAccount& account : accounts) total += value_at(account, *cut_off);
    points.push_back({{"month", cut_off->substr(0, 7)}, {"manual_total", total}});
  }
  return points;
}

}  // namespace

bool is_liability_kind(std::string_view kind) { return kind.starts_with("liability"); }

Result<json> list() {
  auto accounts = store::list_manual_accounts();
  if (!accounts) return std::move(accounts).take_error();
  auto history = store::get_all_manual_account_history();
  if (!history) return std::move(history).take_error();
  json listed = json::array();
  for (json& account : *accounts) {
    const auto valuations = history->find(text_member(account, "account_id"));
    // This moves `account` away, so its id had to be read for the lookup before.
    json entry = {{"account", std::move(account)}, {"history", json::array()}};
    if (valuations != history->end()) entry["history"] = std::move(valuations->second);
    listed.push_back(std::move(entry));
  }
  return json{{"ok", true}, {"accounts", std::move(listed)}};
}

Result<json> upsert(const json& account) {
  json stored = account;
  // The trim serves the test only; the name goes to the store with its blanks.
  if (trim(find_text(stored, "name").value_or("")).empty()) return fail("Account name is required");
  if (find_text(stored, "account_kind").value_or("").empty()) {
    return fail("Account kind is required (e.g. asset_cash, liability_credit)");
  }
  // An id that the caller gave is kept. The new one is written into `stored`, from which the reply
  // reads it back.
  if (find_text(stored, "account_id").value_or("").empty()) stored["account_id"] = new_uuid_v4();
  if (Status saved = store::upsert_manual_account(stored); !saved) return std::move(saved).take_error();
  return json{{"ok", true}, {"account_id", stored["account_id"]}};
}

Result<json> delete_account(std::string_view account_id) {
  if (Status deleted = store::delete_manual_account(account_id); !deleted) return std::move(deleted).take_error();
  return json{{"ok", true}, {"account_id", account_id}};
}

Result<json> history_add(std::string_view account_id, std::string_view effective_date, double value) {
  // Only the canonical form is accepted, so that stored dates compare as text
  // with the snapshot's cut-off dates.
  if (!parse_date(effective_date)) {
    return fail("Invalid date format '" + std::string(effective_date) + "' — expected YYYY-MM-DD");
  }
  const std::string id = new_uuid_v4();
  // The value is passed on as given, even for a liability; the sign is applied on reading, in
  // value_at and in the snapshot.
  if (Status added = store::add_manual_account_history(id, account_id, effective_date, value); !added) {
    return std::move(added).take_error();
  }
  return json{
      {"ok", true}, {"id", id}, {"account_id", account_id}, {"value", value}, {"effective_date", effective_date}};
}

Result<json> networth_snapshot(const json& range) {
  // The date is read once, so all cut-offs of a snapshot count from the same day even when
  // midnight passes meanwhile.
  const auto today = parse_date(local_date_today());
  if (!today) return fail("Cannot read today's date");  // local_date_today always writes a valid date
  return networth_snapshot_on(range, *today);
}

Result<json> networth_snapshot_on(const json& range, std::chrono::year_month_day today) {
  // Checked before the store is read, so a count over the limit fails without a query.
  auto months_back = months_back_of(range);
  if (!months_back) return std::move(months_back).take_error();
  auto bank = bank_part();
  if (!bank) return std::move(bank).take_error();
  auto manual = store::list_manual_accounts();
  if (!manual) return std::move(manual).take_error();

  json manual_entries = json::array();
  double manual_total = 0;
  std::vector<ValuedAccount> valued;
  for (const json& account : *manual) {
    const std::string kind = account_kind(account);
    const bool liability = is_liability_kind(kind);
    // A liability with a current_value of 1200 becomes -1200, both in its entry and in the total.
    const double value = signed_value(number_member(account, "current_value"), liability);
    const std::string account_id = text_member(account, "account_id");
    manual_entries.push_back({{"account_id", account_id},
                              {"name", account.value("name", json())},
                              {"account_kind", kind},
                              {"value", value}});
    manual_total += value;
    auto history = store::get_manual_account_history(account_id);
    if (!history) return std::move(history).take_error();
    // Newest first, as value_at needs. Valuations of the same date keep the store's order, so the
    // one it lists first decides.
    std::stable_sort(history->begin(), history->end(), [](const json& a, const json& b) {
      return text_member(a, "effective_date") > text_member(b, "effective_date");
    });
    valued.push_back({liability, std::move(*history)});
  }

  auto points = timeline(valued, *months_back, today);
  if (!points) return std::move(points).take_error();
  // The totals are signed already, so net worth is a plain sum: 5000 in the bank and -1200 by hand
  // give 3800.
  return json{{"ok", true},
              {"net_worth", bank->total + manual_total},
              {"teller_total", bank->total},
              {"manual_total", manual_total},
              {"teller_accounts", std::move(bank->entries)},
              {"manual_accounts", std::move(manual_entries)},
              {"timeline", std::move(*points)}};
}

}  // namespace wexo::teller::manual_accounts
