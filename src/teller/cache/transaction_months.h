// The calendar months that hold the cached dashboard's transactions, read
// without loading a row: what a screen needs to list its periods while it
// holds only the newest rows. Thread-safe: takes the store's lock for each
// query.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"

namespace wexo::teller::cache {

// The distinct first seven characters ("YYYY-MM") of the dates of the rows
// the cached dashboard lists, ascending: the rows of the cached accounts and
// of the imported ones (account_ids_without_account_row), pending and
// excluded ones too; a row without a date counts in none. The dashboard also
// drops the pending twins of posted rows, which share their dates, so no
// month differs. Fails with the store's message.
Result<std::vector<std::string>> listed_transaction_months();

}  // namespace wexo::teller::cache
