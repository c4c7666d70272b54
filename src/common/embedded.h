// Files linked into the program at build time (cmake/embed.cmake): each one
// is the bytes between two symbols that the build defines, declared as
//   extern "C" const char wexo_x[], wexo_x_end[];
#pragma once

#include <cstddef>
#include <string_view>

namespace wexo {

inline std::string_view embedded_text(const char* begin, const char* end) {
  return {begin, static_cast<std::size_t>(end - begin)};
}

}  // namespace wexo
