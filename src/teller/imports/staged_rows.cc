#include "teller/imports/staged_rows.h"

#include <utility>

#include "teller/imports/mapping.h"

namespace wexo::teller::imports {

namespace {

bool append_text_array(std::string& out, const std::vector<std::string>& texts) {
  out += '[';
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ',';
    if (!append_json_string(out, texts[i])) return false;
  }
  out += ']';
  return true;
}

}  // namespace

std::string raw_json_text(const std::vector<std::string>& fields) {
  std::string out;
  out.reserve(256);
  out += "{\"fields\":";
  if (!append_text_array(out, fields)) return {};
  out += '}';
  return out;
}

std::string error_json_text(std::string_view reason) {
  std::string out = "{\"error\":";
  if (!append_json_string(out, reason)) return "{}";
  out += '}';
  return out;
}

std::string mapped_json_text(const MappedTransaction& tx) {
  // In the sorted order of the keys, as the generic JSON value writes them.
  const std::pair<const char*, const std::string*> members[] = {
      {"account", &tx.account},
      {"amount", &tx.amount},
      {"category", &tx.category},
      {"counterparty", &tx.counterparty},
      {"date", &tx.date},
      {"description", &tx.description},
      {"notes", &tx.notes},
      {"original_description", &tx.original_description},
      {"tags", &tx.tags},
      {"tx_type", &tx.tx_type},
  };
  std::string out;
  out.reserve(384);
  out += '{';
  for (const auto& [key, value] : members) {
    if (out.size() > 1) out += ',';
    out += '"';
    out += key;
    out += "\":";
    if (!append_json_string(out, *value)) return {};
  }
  out += '}';
  return out;
}

bool is_complete(const cache::StagedMapped& row) {
  return !row.date.empty() && !row.amount.empty() && !row.description.empty();
}

}  // namespace wexo::teller::imports
