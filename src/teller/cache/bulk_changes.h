// The store's side of one bulk edit: every change it asks for, and its
// ledger rows, written in one database transaction.
//
// Takes the store's lock for its whole run. Thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "teller/cache/edit_ledger.h"

namespace wexo::teller::cache {

// The changes of one bulk edit; each is made only when present (a tag list
// only when it is not empty).
struct BulkChanges {
  std::optional<std::string> category;
  std::string subcategory;  // beside `category`
  std::vector<std::string> tags_add;
  std::vector<std::string> tags_remove;
  std::optional<std::int32_t> excluded;
  std::optional<std::string> merchant_override;
  // Written after the changes: the "category_override" rows (one per id,
  // with `category`) and then the "bulk_edit" rows.
  std::vector<EditRow> ledger;
};

// Makes the changes for every id of `tx_ids`, in the order of BulkChanges,
// and appends the ledger rows: all of it or, when any step fails, none. The
// failure names the step ("category_override: ", "tags_add: ",
// "tags_remove: ", "excluded: ", "merchant_override: ", "ledger: " or
// "commit: ") followed by the texts of edits.h, tags.h or edit_ledger.h.
Status apply_bulk_changes(const std::vector<std::string>& tx_ids, const BulkChanges& changes);

}  // namespace wexo::teller::cache
