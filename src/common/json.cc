/*
 * Reads members out of parsed JSON values and converts between values and text. The fallback
 * readers build on find_text and find_number, replacing an absent result. Both parsers check
 * nesting depth first but report failure differently: parse_json returns a message, parse_or_null
 * a null value. append_json_string writes its text directly, without building a value.
 */
#include "common/json.h"

#include "common/json_depth.h"
#include "common/utf8.h"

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
  // Integers beyond 2^53 can be rounded here: 9007199254740993 becomes 9007199254740992.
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

Result<json> parse_json(std::string_view text) {
  if (exceeds_json_depth(text)) return fail(too_deep_reason());
  try {
    return json::parse(text);
  } catch (const json::parse_error& e) {
    return fail(e.what());
  }
}

json parse_or_null(std::string_view text) {
  // Without exceptions: some callers read stored rows by the thousand.
  if (exceeds_json_depth(text)) return nullptr;
  json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
  // A failed parse and the valid text "null" both give null, so a caller cannot tell them apart.
  return value.is_discarded() ? json(nullptr) : value;
}

bool append_json_string(std::string& out, std::string_view text) {
  // Must come before the first append, so that a refusal leaves no half-written string in `out`.
  if (!is_valid_utf8(text)) return false;
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += kHex[(c >> 4) & 0x0F];
          out += kHex[c & 0x0F];
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return true;
}

}  // namespace wexo
