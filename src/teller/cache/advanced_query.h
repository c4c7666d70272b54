// The filtered transaction query behind the transactions page, the bulk
// edit and the transactions CSV export.
//
// Filter: a JSON value; when it is an object, these keys apply, each only
// when its value has the given JSON type (anything else is ignored):
//   "date_from", "date_to" (string; dates compared as text, both ends included),
//   "account_id" (string; equal),
//   "min_amount", "max_amount" (number; the stored amount read as a real number),
//   "merchant" (string; description or counterparty contains it, "%" and
//     "_" matching themselves),
//   "category" (string; the classification's category, "Uncategorized" for none or empty),
//   "excluded" (boolean; the stored flag).
// Values reach the statement only as bound parameters. Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller::cache {

// The most rows that the filtered query gives.
inline constexpr std::size_t kMaxTransactionRows = 10000;

// The matching transactions, newest date first, at most 10,000, as objects
// with "id", "account_id", "amount", "date", "description", "category" (the
// bank's own), "counterparty", "tx_type", "status", "excluded" (boolean),
// "merchant_override", "intel_category" and "intel_subcategory" (the
// classification's, empty text without one). Fails with the engine's
// message when the statement cannot be prepared or bound; unreadable rows
// are logged and left out. Takes the store's lock for the query.
Result<std::vector<json>> query_transactions_advanced(const json& filter);

// How many transactions match `filter`, with no limit: what a list capped
// at kMaxTransactionRows leaves out. Fails as query_transactions_advanced.
Result<std::int64_t> count_transactions_advanced(const json& filter);

// The rows of query_transactions_advanced as CSV text with their tags, note
// and whether they have split lines: a header line, then one line per row,
// each ending in "\n". Every quoted field has its double quotes doubled.
// Fails when the query or one of the readers of notes, tags and splits
// fails. Takes the store's lock four times, once per reader.
Result<std::string> export_transactions_csv(const json& filter);

inline constexpr const char* kTransactionsCsvHeader =
    "export_version,id,date,description,counterparty,amount,category,subcategory,account_id,tx_type,status,"
    "excluded,merchant_override,tags,note,has_splits";

}  // namespace wexo::teller::cache
