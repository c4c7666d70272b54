// A hash of texts for unordered containers keyed by std::string that are
// searched by std::string_view: with std::equal_to<> as the key equality, a
// look-up by view copies nothing. Pure and thread-safe.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace wexo {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

}  // namespace wexo
