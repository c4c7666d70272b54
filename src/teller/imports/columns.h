// Which column of an imported file holds what: the preset layouts and the
// detection from header words.
//
// Pure and thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace wexo::teller::imports {

// The column mapping found for `headers`: an object of 0-based column
// numbers under the keys "date_col", "amount_col", "description_col",
// "category_col", "tags_col", "notes_col", "original_description_col" and
// "transaction_type_col". For the source types "mint" and "mint_csv"
// (exactly) it is that layout's fixed set, which also holds "account_col";
// otherwise each key is set by the first header whose lower-cased words
// name it, and absent when none does.
json detect_columns(const std::vector<std::string>& headers, std::string_view source_type);

}  // namespace wexo::teller::imports
