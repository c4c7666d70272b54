/*
 * Applies a user's corrections to stored transactions and logs them in the edit ledger. Tag, note,
 * exclusion and split edits share one order: call the store, return its error if it fails, and
 * only then append ledger rows. Category overrides instead pass their ledger rows into the store
 * call, and rule learning follows once that has succeeded. Splits are the one edit checked against
 * the stored transaction before anything is written. Nothing is kept here between calls.
 */
#include "teller/edits/transaction_edits.h"

#include <cmath>
#include <optional>
#include <unordered_map>
#include <utility>

#include "common/money.h"
#include "common/text.h"
#include "common/uuid.h"
#include "teller/cache/edit_ledger.h"
#include "teller/cache/edits.h"
#include "teller/cache/notes.h"
#include "teller/cache/splits.h"
#include "teller/cache/tags.h"
#include "teller/cache/transactions.h"
#include "teller/rules/learning.h"

namespace wexo::teller::transaction_edits {
namespace {

namespace cache = wexo::teller::cache;

constexpr const char* kActor = "local_user";
// The error text in note_set spells this number out, so the two must change together.
constexpr std::size_t kMaxNoteChars = 1000;
// Split lines may differ from the parent amount by rounding, up to a cent.
constexpr double kSplitTolerance = 0.01;

using TagStoreCall = Status (*)(const std::vector<std::string>&, const std::vector<std::string>&);

// Shared body of tags_add and tags_remove, which differ only in the store function and the ledger
// operation they pass in.
Result<json> change_tags(const json& tx_ids_json, const json& tag_ids_json, TagStoreCall store_call,
                         std::string_view op_type) {
  const std::vector<std::string> tx_ids = id_list(tx_ids_json);
  const std::vector<std::string> tag_ids = id_list(tag_ids_json);
  if (Status done = store_call(tx_ids, tag_ids); !done) return std::move(done).take_error();
  // The ledger keeps the tag list as received, while the store and the count see only its text
  // items. For ["t1", 7] the store gets "t1", the row holds both items and "tag_count" is 1.
  const json payload{{"tag_ids", tag_ids_json}};
  record_edits(tx_ids, op_type, payload);
  return json{{"ok", true}, {"tx_count", tx_ids.size()}, {"tag_count", tag_ids.size()}};
}

// Reads the whole transaction list and scans it for the id, so the cost grows with the store and
// not with the edit.
Result<CachedTransaction> find_stored_transaction(std::string_view tx_id) {
  auto all = cache::get_all_cached_transactions();
  if (!all) return std::move(all).take_error();
  for (CachedTransaction& tx : *all) {
    // `tx` is a reference into the local list, so without the move the record would be copied. The
    // list is discarded on return.
    if (tx.id == tx_id) return std::move(tx);
  }
  return fail("Transaction not found: " + std::string(tx_id));
}

// Hands every stored transaction among `tx_ids` (in list order, repeats
// included) to rule learning. Learning never fails an override, so a store
// that cannot be read learns nothing.
void learn_from_overrides(const std::vector<std::string>& tx_ids, std::string_view category,
                          std::string_view subcategory) {
  if (tx_ids.empty()) return;
  auto stored = cache::get_all_cached_transactions();
  if (!stored) return;
  // Keys and pointers refer into `stored`, which must therefore stay alive and unmodified while
  // the map is in use.
  std::unordered_map<std::string_view, const CachedTransaction*> by_id;
  by_id.reserve(stored->size());
  for (const CachedTransaction& tx : *stored) by_id.try_emplace(tx.id, &tx);
  for (const std::string& tx_id : tx_ids) {
    const auto it = by_id.find(tx_id);
    // Ids with no stored transaction have no description to learn from and are skipped, though
    // category_override still counts them in its answer.
    if (it == by_id.end()) continue;
    rules::auto_learn_from_override(it->second->description, it->second->counterparty, category, subcategory);
  }
}

// The lines of `split_lines_json` checked against `parent_amount`.
Result<std::vector<cache::SplitLine>> read_split_lines(const json& split_lines_json, double parent_amount) {
  // An empty array passes this test and sums to 0, so it is accepted only when the parent amount
  // is itself within the tolerance of zero.
  if (!split_lines_json.is_array()) return fail("split_lines must be an array");
  std::vector<cache::SplitLine> lines;
  lines.reserve(split_lines_json.size());
  // Signs count in the sum: a parent of -30.00 accepts lines of -10 and -20, while 10 and 20 add
  // up to 30 and are refused.
  double sum = 0;
  for (std::size_t i = 0; i < split_lines_json.size(); ++i) {
    const json& element = split_lines_json[i];
    const std::optional<double> amount = find_number(element, "amount");
    if (!amount) return fail("Missing amount on split line " + std::to_string(i));
    sum += *amount;
    lines.push_back({new_uuid_v4(), static_cast<std::int32_t>(i + 1), *amount, text_member(element, "category"),
                     text_member(element, "subcategory"), text_member(element, "memo")});
  }
  // Written so that a sum that is not a number fails too.
  if (!(std::abs(sum - parent_amount) <= kSplitTolerance)) {
    return fail("Split total (" + format_fixed(sum, 2) + ") does not match parent amount (" +
                format_fixed(parent_amount, 2) + ")");
  }
  return lines;
}

}  // namespace

// Callers take their counts from this result, so ["a", 5, "a"] is reported as two transactions:
// the number is dropped and the repeat kept.
std::vector<std::string> id_list(const json& value) {
  std::vector<std::string> ids;
  if (!value.is_array()) return ids;
  ids.reserve(value.size());
  for (const json& item : value) {
    if (item.is_string()) ids.push_back(item.get<std::string>());
  }
  return ids;
}

void record_edit(std::string_view tx_id, std::string_view op_type, const json& payload) {
  // Ignored on purpose: a failed ledger write fails no edit.
  (void)cache::insert_transaction_edit(new_uuid_v4(), tx_id, op_type, payload, kActor);
}

std::vector<cache::EditRow> ledger_rows(const std::vector<std::string>& tx_ids, std::string_view op_type,
                                        const json& payload) {
  std::vector<cache::EditRow> rows;
  rows.reserve(tx_ids.size());
  for (const std::string& tx_id : tx_ids) {
    // Each row gets its own new id, so a transaction listed twice yields two separate rows with
    // the same payload.
    rows.push_back({new_uuid_v4(), tx_id, std::string(op_type), payload, kActor});
  }
  return rows;
}

void record_edits(const std::vector<std::string>& tx_ids, std::string_view op_type, const json& payload) {
  cache::append_transaction_edits(ledger_rows(tx_ids, op_type, payload));
}

// Does no rule learning; a caller that wants it goes through category_override, which adds that
// step.
Status set_user_category(const std::vector<std::string>& tx_ids, std::string_view category,
                         std::string_view subcategory) {
  const json payload{{"category", category}, {"subcategory", subcategory}};
  return cache::override_category_recorded(tx_ids, category, subcategory,
                                           ledger_rows(tx_ids, "category_override", payload));
}

Result<json> category_override(const json& tx_ids_json, std::string_view category, std::string_view subcategory) {
  const std::vector<std::string> tx_ids = id_list(tx_ids_json);
  if (Status done = set_user_category(tx_ids, category, subcategory); !done) return std::move(done).take_error();
  // Runs only after the override has been stored, so a failed override teaches the rules nothing.
  learn_from_overrides(tx_ids, category, subcategory);
  return json{{"ok", true}, {"tx_count", tx_ids.size()}, {"category", category}, {"subcategory", subcategory}};
}

Result<json> note_set(std::string_view tx_id, std::string_view note) {
  // Checked before the store call, so a note that is too long leaves the old one in place and adds
  // no ledger row.
  if (char_count(note) > kMaxNoteChars) return fail("Note exceeds maximum length of 1000 characters");
  if (Status done = cache::set_note(tx_id, note); !done) return std::move(done).take_error();
  record_edit(tx_id, "note_set", json{{"note", note}});
  return json{{"ok", true}, {"tx_id", tx_id}};
}

Result<json> tags_add(const json& tx_ids_json, const json& tag_ids_json) {
  return change_tags(tx_ids_json, tag_ids_json, cache::add_tags_to_transactions, "tags_add");
}

Result<json> tags_remove(const json& tx_ids_json, const json& tag_ids_json) {
  return change_tags(tx_ids_json, tag_ids_json, cache::remove_tags_from_transactions, "tags_remove");
}

Result<json> exclude_toggle(const json& tx_ids_json, bool excluded) {
  const std::vector<std::string> tx_ids = id_list(tx_ids_json);
  if (Status done = cache::set_excluded(tx_ids, excluded ? 1 : 0); !done) return std::move(done).take_error();
  const json payload{{"excluded", excluded}};
  record_edits(tx_ids, "exclude_toggle", payload);
  return json{{"ok", true}, {"tx_count", tx_ids.size()}, {"excluded", excluded}};
}

Result<json> split_set(std::string_view tx_id, const json& split_lines_json) {
  // The parent is looked up before the lines are read because its amount is what they must add up
  // to. An unknown id is therefore reported even when the lines are malformed too.
  auto parent = find_stored_transaction(tx_id);
  if (!parent) return std::move(parent).take_error();
  // Only finite amounts: an amount text "nan" would let any lines pass.
  const std::optional<double> parent_amount = parse_decimal(parent->amount);
  if (!parent_amount) return fail("Invalid parent amount: " + parent->amount);
  auto lines = read_split_lines(split_lines_json, *parent_amount);
  if (!lines) return std::move(lines).take_error();
  if (Status stored = cache::set_splits(tx_id, *lines); !stored) return std::move(stored).take_error();
  // The ledger gets the lines as the caller sent them; the generated split ids and line numbers go
  // only to the store.
  record_edit(tx_id, "split_set", split_lines_json);
  return json{{"ok", true}, {"tx_id", tx_id}, {"split_count", lines->size()}};
}

// Unlike split_set, this does not look the transaction up, so an unknown id also gets a ledger row
// once the store call succeeds.
Result<json> split_clear(std::string_view tx_id) {
  if (Status done = cache::clear_splits(tx_id); !done) return std::move(done).take_error();
  record_edit(tx_id, "split_clear", json::object());
  return json{{"ok", true}, {"tx_id", tx_id}};
}

// Tags and splits are both read and checked before the answer is built, so a failure in either
// returns the error and never a partial state.
Result<json> edit_state(std::string_view tx_id) {
  auto tags = cache::get_tags_for_transaction(tx_id);
  if (!tags) return std::move(tags).take_error();
  auto splits = cache::get_splits(tx_id);
  if (!splits) return std::move(splits).take_error();
  return json{{"tx_id", tx_id},
              {"note", cache::get_note(tx_id).value_or("")},
              {"tags", std::move(*tags)},
              {"splits", std::move(*splits)}};
}

}  // namespace wexo::teller::transaction_edits
