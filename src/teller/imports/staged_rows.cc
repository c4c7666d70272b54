#include "teller/imports/staged_rows.h"

namespace wexo::teller::imports {

std::string json_text_or_empty(const json& value) {
  auto text = compact_text(value);
  return text ? std::move(*text) : std::string();
}

bool is_complete(const cache::StagedMapped& row) {
  return !row.date.empty() && !row.amount.empty() && !row.description.empty();
}

}  // namespace wexo::teller::imports
