// One request that applies up to five kinds of change to a selection of
// transactions: a category with subcategory, tags to add, tags to remove,
// the exclusion flag and a merchant override.
//
// Request (keys looked up only when it is an object):
//   "operations": {"category": text, "subcategory": text, "tags_add": [ids],
//     "tags_remove": [ids], "excluded": bool, "merchant_override": text};
//     each key counts only with that JSON type, and "subcategory" only
//     beside "category";
//   "tx_ids": [ids] (string items, in order, duplicates kept), the
//     selection when it is an array; else
//   "filter": the filter of cache::query_transactions_advanced (a value that
//     is not an object is no condition), whose rows' ids, newest first and
//     at most 10,000, are the selection.
//
// Synchronous and thread-safe; takes the store's lock once per store call.
#pragma once

#include "common/json.h"

namespace wexo::teller::transaction_edits {

// Applies the changes in the order above over the whole selection, with one
// "category_override" ledger row per selected id beside a category (so that
// the store's removal of automatic categories spares it) and then one
// "bulk_edit" row per selected id with "operations" as received (null when
// absent): all in one database transaction, so a failure (or a stop half
// way) leaves no change and no ledger row. Answers {"ok": true, "affected":
// the number of selected ids}, or {"ok": false, "affected": 0, "errors":
// ["<kind>: " and the store's text]} (kinds "category_override",
// "tags_add", "tags_remove", "excluded", "merchant_override", "ledger",
// "commit"); an empty selection answers {"ok": true, "affected": 0} and
// writes nothing. Never fails.
json bulk_edit(const json& request);

}  // namespace wexo::teller::transaction_edits
