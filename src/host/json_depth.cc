#include "host/json_depth.h"

namespace wexo::host {

bool exceeds_json_depth(std::string_view text, std::size_t max_depth) {
  std::size_t depth = 0;
  std::size_t i = 0;
  while (true) {
    i = text.find_first_of("\"[]{}", i);
    if (i == std::string_view::npos) return false;
    switch (text[i]) {
      case '"':
        // Skip the string: to the first quote that no backslash escapes.
        for (++i; i < text.size() && text[i] != '"'; ++i) {
          if (text[i] == '\\') ++i;
        }
        break;
      case '[':
      case '{':
        if (++depth > max_depth) return true;
        break;
      default:  // a closing bracket; one too many is the parser's to refuse
        if (depth > 0) --depth;
        break;
    }
    ++i;
  }
}

}  // namespace wexo::host
