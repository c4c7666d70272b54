#include "llm/prompt_data.h"

#include "common/json.h"

namespace wexo::llm {

std::string quoted_prompt_data(std::string_view text) {
  // JSON's string form is the one escaping that every model reads as data; the
  // replacing error handler keeps dump() from throwing on ill-formed bytes.
  return json(std::string(text)).dump(-1, ' ', /*ensure_ascii=*/false, json::error_handler_t::replace);
}

}  // namespace wexo::llm
