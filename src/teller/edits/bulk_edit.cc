#include "teller/edits/bulk_edit.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "teller/cache/advanced_query.h"
#include "teller/cache/edits.h"
#include "teller/cache/tags.h"
#include "teller/edits/transaction_edits.h"

namespace wexo::teller::transaction_edits {
namespace {

namespace cache = wexo::teller::cache;

const json& member_or_null(const json& value, std::string_view key) {
  static const json null_value;
  if (!value.is_object()) return null_value;
  const auto it = value.find(std::string(key));
  return it == value.end() ? null_value : *it;
}

std::vector<std::string> selection(const json& request) {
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

// The changes of "operations", each run only when its key has its type.
std::vector<std::string> apply_operations(const json& operations, const std::vector<std::string>& ids) {
  std::vector<std::string> errors;
  const auto note_failure = [&errors](std::string_view kind, const Status& done) {
    if (!done) errors.push_back(std::string(kind) + ": " + done.error());
  };
  if (auto category = find_text(operations, "category")) {
    const std::string subcategory = text_member(operations, "subcategory");
    note_failure("category_override", set_user_category(ids, *category, subcategory));
  }
  const json& tags_add = member_or_null(operations, "tags_add");
  if (std::vector<std::string> tags = id_list(tags_add); !tags.empty()) {
    note_failure("tags_add", cache::add_tags_to_transactions(ids, tags));
  }
  const json& tags_remove = member_or_null(operations, "tags_remove");
  if (std::vector<std::string> tags = id_list(tags_remove); !tags.empty()) {
    note_failure("tags_remove", cache::remove_tags_from_transactions(ids, tags));
  }
  if (const json& excluded = member_or_null(operations, "excluded"); excluded.is_boolean()) {
    note_failure("excluded", cache::set_excluded(ids, excluded.get<bool>() ? 1 : 0));
  }
  if (auto merchant = find_text(operations, "merchant_override")) {
    note_failure("merchant_override", cache::set_merchant_override(ids, *merchant));
  }
  return errors;
}

}  // namespace

json bulk_edit(const json& request) {
  const std::vector<std::string> ids = selection(request);
  if (ids.empty()) return json{{"ok", true}, {"affected", 0}};
  const json& operations = member_or_null(request, "operations");
  std::vector<std::string> errors = apply_operations(operations, ids);
  record_edits(ids, "bulk_edit", operations);
  json answer{{"ok", errors.empty()}, {"affected", ids.size()}};
  if (!errors.empty()) answer["errors"] = std::move(errors);
  return answer;
}

}  // namespace wexo::teller::transaction_edits
