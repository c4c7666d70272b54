/*
 * Builds the map from column keys to 0-based column numbers for an imported file. Two source types
 * get a fixed table without a look at the headers; for the rest, the headers are lower-cased and
 * run from left to right through a list of rules, and the first match for a key holds. A key that
 * nothing matches stays out of the result, so callers must test for it.
 */
#include "teller/imports/columns.h"

#include <cstddef>

#include "common/text.h"

namespace wexo::teller::imports {
namespace {

struct FixedColumn {
  const char* key;
  int column;
};

constexpr FixedColumn kMintColumns[] = {
    {"date_col", 0},        {"description_col", 1}, {"original_description_col", 2},
    {"amount_col", 3},      {"transaction_type_col", 4}, {"category_col", 5},
    {"account_col", 6},     {"tags_col", 7},        {"notes_col", 8},
};

// A header test: the header (ASCII lower-cased) contains one of `contains`
// or equals one of `equals`.
struct HeaderRule {
  const char* key;
  std::vector<std::string_view> contains;
  // Whole-header equality keeps broad words narrow: "type" matches, while "account type" does not.
  std::vector<std::string_view> equals;
};

// In the order the tests run; one header may set several keys.
const HeaderRule kHeaderRules[] = {
    {"date_col", {"date"}, {}},
    {"amount_col", {"amount"}, {"debit", "credit"}},
    {"description_col", {"description", "memo", "payee"}, {}},
    {"category_col", {"category"}, {}},
    {"tags_col", {"label", "tag"}, {}},
    {"notes_col", {"note"}, {}},
    {"original_description_col", {"original description"}, {}},
    {"transaction_type_col", {}, {"type", "transaction type"}},
};

bool matches(const HeaderRule& rule, std::string_view header) {
  for (std::string_view word : rule.contains) {
    if (header.find(word) != std::string_view::npos) return true;
  }
  for (std::string_view word : rule.equals) {
    if (header == word) return true;
  }
  return false;
}

}  // namespace

json detect_columns(const std::vector<std::string>& headers, std::string_view source_type) {
  json columns = json::object();
  if (source_type == "mint" || source_type == "mint_csv") {
    for (const FixedColumn& fixed : kMintColumns) columns[fixed.key] = fixed.column;
    return columns;
  }
  for (std::size_t column = 0; column < headers.size(); ++column) {
    const std::string header = ascii_lower(headers[column]);
    for (const HeaderRule& rule : kHeaderRules) {
      // A key once set is kept: with the headers "Posting Date, Transaction Date", date_col stays
      // 0. "Original Description" also contains "description", so it sets description_col too when
      // no earlier header has.
      if (!columns.contains(rule.key) && matches(rule, header)) columns[rule.key] = column;
    }
  }
  return columns;
}

}  // namespace wexo::teller::imports
