/*
 * Builds dashboard rows in two ways: as `json` values, and as compact text appended straight to a
 * caller's string. The text path lists pointers to a record's fields in a `Member` array and hands
 * it to `append_object`, which writes keys and punctuation and passes each value to `append_text`.
 * A `json` object sorts its own keys, while the arrays are sorted by hand, so a key added to one
 * form must be added to the other at its sorted place.
 */
#include "teller/dashboard/rows.h"

#include <iterator>
#include <span>
#include <utility>

namespace wexo::teller::dashboard {

json account_row(const TellerAccount& account, std::string_view enrollment_id) {
  return json{{"balance_available", nullptr},
              {"balance_ledger", nullptr},
              {"enrollment_id", enrollment_id},
              {"id", account.id},
              {"institution", account.institution},
              {"last_four", account.last_four},
              {"name", account.name},
              {"subtype", account.subtype},
              {"type", account.type}};
}

json failed_account_row(const TellerAccount& account, std::string_view institution_name, std::string_view error) {
  return json{{"error", error},
              {"id", account.id},
              {"institution", institution_name},
              {"last_four", account.last_four},
              {"name", account.name}};
}

json live_transaction_row(const TellerTransaction& tx, std::string category, const std::string* display_name) {
  json row{{"account_id", tx.account_id},
           {"amount", tx.amount},
           {"category", std::move(category)},
           {"counterparty_name", tx.counterparty},
           {"date", tx.date},
           {"description", tx.description},
           {"id", tx.id},
           {"status", tx.status}};
  // Without a name the key is left out rather than written as null, which matches how
  // `append_object` skips a null `text`.
  if (display_name) row["merchant_display_name"] = *display_name;
  return row;
}

json cached_transaction_row(const CachedTransaction& tx, std::string category) {
  return json{{"account_id", tx.account_id},
              {"amount", tx.amount},
              {"category", std::move(category)},
              {"date", tx.date},
              {"description", tx.description},
              {"id", tx.id},
              {"status", tx.status}};
}

namespace {

// `text` as a JSON string member value.
void append_text(std::string& out, std::string_view text) {
  // The fallback appends a complete quoted string of its own, so it relies on a refused append
  // having left `out` as it was. The `replace` handler matters because the default one throws on
  // text that is not UTF-8.
  if (append_json_string(out, text)) return;
  out += json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

struct Member {
  std::string_view key;
  const std::string* text;  // null for a member left out
};

// The members, given in ascending key order as a JSON object writes them,
// as one compact object.
void append_object(std::string& out, std::span<const Member> members) {
  // The opening brace is written in place of the first member's comma, so skipped members leave no
  // stray separator. At least one member must have text, or the brace would be missing; both
  // callers pass field addresses, which are not null.
  char separator = '{';
  for (const Member& member : members) {
    if (!member.text) continue;
    out += separator;
    separator = ',';
    out += '"';
    // Keys go out unescaped, so they must be plain literals with no quote, backslash or control
    // character.
    out += member.key;
    out += "\":";
    append_text(out, *member.text);
  }
  out += '}';
}

}  // namespace

void append_live_transaction_row(std::string& out, const TellerTransaction& tx, const std::string& category,
                                 const std::string* display_name) {
  // Only `display_name` may be null here. The array merely points at the caller's strings, which
  // is enough because it is used up before the function returns.
  const Member members[] = {{"account_id", &tx.account_id.str()},
                            {"amount", &tx.amount},
                            {"category", &category},
                            {"counterparty_name", &tx.counterparty.str()},
                            {"date", &tx.date.str()},
                            {"description", &tx.description},
                            {"id", &tx.id},
                            {"merchant_display_name", display_name},
                            {"status", &tx.status.str()}};
  append_object(out, members);
}

void append_cached_transaction_row(std::string& out, const CachedTransaction& tx) {
  const Member members[] = {{"account_id", &tx.account_id.str()}, {"amount", &tx.amount},
                            {"category", &tx.category.str()},     {"date", &tx.date.str()},
                            {"description", &tx.description},     {"id", &tx.id},
                            {"status", &tx.status.str()}};
  append_object(out, members);
}

void append_transactions(std::vector<CachedTransaction>& to, std::vector<CachedTransaction>&& more) {
  if (to.empty()) {
    to = std::move(more);
  } else {
    to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  }
}

}  // namespace wexo::teller::dashboard
