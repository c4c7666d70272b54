// The user's corrections that sit beside a transaction's bank data: split
// lines (`transaction_splits`), notes (`transaction_notes`) and the edit
// ledger (`transaction_edits`).
//
// Every operation takes the store's lock for its whole run. Thread-safe.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller::cache {

// Every transaction's note by transaction id. Fails with the engine's
// message when the statement cannot be prepared; unreadable rows are logged
// and left out.
Result<std::unordered_map<std::string, std::string>> get_all_notes();

// Every transaction's split lines, each list in ascending `line_no`, as
// {"split_id", "line_no", "amount", "category", "subcategory", "memo"}
// objects ("amount" a floating-point number). Transactions without lines
// have no entry. Fails like get_all_notes; a line whose `line_no` is outside
// the signed 32-bit range is logged and left out.
Result<std::unordered_map<std::string, std::vector<json>>> get_all_splits();

}  // namespace wexo::teller::cache
