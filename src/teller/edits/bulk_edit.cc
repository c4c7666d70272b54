/*
 * Turns one JSON request into a list of transaction ids and one set of changes, then hands both to
 * the store in a single call. The selection is resolved first, and an empty one ends the request
 * before its operations are read. Ledger rows are built up front and travel inside the change set,
 * so the store writes them together with the edits.
 */
#include "teller/edits/bulk_edit.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "teller/cache/advanced_query.h"
#include "teller/cache/bulk_changes.h"
#include "teller/edits/transaction_edits.h"

namespace wexo::teller::transaction_edits {
namespace {

namespace cache = wexo::teller::cache;

// Returns a reference into `value`, or to a shared static null, so callers can chain lookups
// without testing each level. The argument must outlive the result.
const json& member_or_null(const json& value, std::string_view key) {
  static const json null_value;
  if (!value.is_object()) return null_value;
  const auto it = value.find(std::string(key));
  return it == value.end() ? null_value : *it;
}

std::vector<std::string> selection(const json& request) {
  // An empty "tx_ids" array still counts as an array: it selects nothing and does not fall back to
  // the filter.
  const json& tx_ids = member_or_null(request, "tx_ids");
  if (tx_ids.is_array()) return id_list(tx_ids);
  const json& filter = member_or_null(request, "filter");
  // The query has no error result for the page: an unreadable store selects nothing.
  auto rows = cache::query_transactions_advanced(filter);
  std::vector<std::string> ids;
  if (!rows) return ids;
  ids.reserve(rows->size());
  for (const json& row : *rows) {
    if (auto id = find_text(row, "id")) ids.emplace_back(*id);
  }
  return ids;
}

// The changes of "operations", each only when its key has its type, with
// their ledger rows.
cache::BulkChanges bulk_changes(const json& operations, const std::vector<std::string>& ids) {
  cache::BulkChanges changes;
  if (auto category = find_text(operations, "category")) {
    changes.category = std::string(*category);
    changes.subcategory = text_member(operations, "subcategory");
    changes.ledger = ledger_rows(ids, "category_override",
                                 json{{"category", *changes.category}, {"subcategory", changes.subcategory}});
  }
  changes.tags_add = id_list(member_or_null(operations, "tags_add"));
  changes.tags_remove = id_list(member_or_null(operations, "tags_remove"));
  if (const json& excluded = member_or_null(operations, "excluded"); excluded.is_boolean()) {
    // An explicit false is written as 0, while a missing or non-boolean value leaves the field
    // unset by this function.
    changes.excluded = excluded.get<bool>() ? 1 : 0;
  }
  if (auto merchant = find_text(operations, "merchant_override")) changes.merchant_override = std::string(*merchant);
  std::vector<cache::EditRow> recorded = ledger_rows(ids, "bulk_edit", operations);
  // Category rows stay ahead of these: two ids with a category give two "category_override" rows,
  // then two "bulk_edit" rows.
  changes.ledger.insert(changes.ledger.end(), std::make_move_iterator(recorded.begin()),
                        std::make_move_iterator(recorded.end()));
  return changes;
}

}  // namespace

json bulk_edit(const json& request) {
  const std::vector<std::string> ids = selection(request);
  if (ids.empty()) return json{{"ok", true}, {"affected", 0}};
  const json& operations = member_or_null(request, "operations");
  if (Status applied = cache::apply_bulk_changes(ids, bulk_changes(operations, ids)); !applied) {
    return json{{"ok", false}, {"affected", 0}, {"errors", {applied.error()}}};
  }
  return json{{"ok", true}, {"affected", ids.size()}};
}

}  // namespace wexo::teller::transaction_edits
