#include "common/json.h"

namespace wexo {

std::optional<std::string_view> find_text(const json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return std::string_view(it->get_ref<const std::string&>());
}

std::string text_member(const json& object, std::string_view key, std::string_view fallback) {
  return std::string(find_text(object, key).value_or(fallback));
}

std::optional<double> find_number(const json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

double number_member(const json& object, std::string_view key, double fallback) {
  return find_number(object, key).value_or(fallback);
}

Result<std::string> compact_text(const json& value) {
  try {
    return value.dump();
  } catch (const json::exception& e) {
    return fail(e.what());
  }
}

json parse_or_null(std::string_view text) {
  json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
  return value.is_discarded() ? json(nullptr) : value;
}

}  // namespace wexo
