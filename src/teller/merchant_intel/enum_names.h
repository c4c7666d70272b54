// Tables of enumeration values and their text names, and the two lookups
// over them, for the enumerations of this module.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace wexo::teller::merchant_intel {

template <class Enum, std::size_t N>
using EnumNames = std::array<std::pair<Enum, std::string_view>, N>;

// The name of `value` in `table` (empty when the table lacks it).
template <class Enum, std::size_t N>
constexpr std::string_view name_of(const EnumNames<Enum, N>& table, Enum value) {
  for (const auto& [v, name] : table) {
    if (v == value) return name;
  }
  return {};
}

// The value whose name equals `name` exactly, or none.
template <class Enum, std::size_t N>
constexpr std::optional<Enum> value_of(const EnumNames<Enum, N>& table, std::string_view name) {
  for (const auto& [v, n] : table) {
    if (n == name) return v;
  }
  return std::nullopt;
}

}  // namespace wexo::teller::merchant_intel
