#include "common/json_depth.h"

namespace wexo {

bool exceeds_json_depth(std::string_view text, std::size_t max_depth) {
  std::size_t depth = 0;
  bool in_string = false;
  // One pass, byte by byte: large bodies are mostly strings and numbers.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;  // the escaped character, a quote perhaps, ends nothing
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"': in_string = true; break;
      case '[':
      case '{':
        if (++depth > max_depth) return true;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;  // one too many is the parser's to refuse
        break;
      default: break;
    }
  }
  return false;
}

std::string too_deep_reason() { return "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"; }

}  // namespace wexo
