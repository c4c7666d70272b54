// Split lines (`transaction_splits`): one transaction divided into several
// category lines. A transaction has at most one line per line number; the
// callers check that the lines add up and supply the ids.
//
// Split objects are generic JSON objects: "split_id", "line_no" (integer),
// "amount" (always a floating-point number), "category", "subcategory",
// "memo", and, from get_splits, "tx_id".
//
// Every operation takes the store's lock for its whole run. Thread-safe.
// Writers fail with the quoted text followed by the engine's message;
// readers fail with the engine's message when their statement cannot be
// prepared and leave out (and log) the rows they cannot read, such as a line
// whose `line_no` is outside the signed 32-bit range.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller::cache {

struct SplitLine {
  std::string split_id;
  std::int32_t line_no = 0;
  double amount = 0;
  std::string category;
  std::string subcategory;
  std::string memo;
};

// Replaces all lines of the transaction with `lines`, written in the given
// order, all or nothing; no lines clears them. Fails with "Failed to begin
// transaction: ", "Failed to clear splits: ", "Failed to prepare split
// insert: ", "Failed to insert split line: " (a line number or split id
// that is taken) or "Failed to commit splits: ", the old lines then kept.
Status set_splits(std::string_view tx_id, const std::vector<SplitLine>& lines);

// Deletes all lines of the transaction; none is no error. Fails with
// "Failed to clear splits: ".
Status clear_splits(std::string_view tx_id);

// The transaction's lines in ascending line number, with "tx_id".
Result<std::vector<json>> get_splits(std::string_view tx_id);

// Every transaction's lines, each list in ascending line number, without
// "tx_id". Transactions without lines have no entry.
Result<std::unordered_map<std::string, std::vector<json>>> get_all_splits();

}  // namespace wexo::teller::cache
