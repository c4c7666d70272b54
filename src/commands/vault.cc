/*
 * Answers the page's vault calls by checking the key, running one vault operation and wrapping its
 * result as JSON. Get, set and delete obtain their key through checked_field_path, so a rejected
 * key never reaches the vault. List takes a prefix instead, which goes to the vault as given.
 */
#include "commands/vault.h"

#include "vault/vault.h"

namespace wexo::commands::vault {
namespace {

// Compared with the size in bytes: 512 ASCII letters fit, but only 256 letters of two bytes each.
constexpr std::size_t kMaxFieldPathBytes = 512;

// C0 controls and DEL are single bytes; the C1 controls U+0080 to U+009F are
// the two-byte sequences C2 80 to C2 9F (the text is valid UTF-8, so C2 is
// always a lead byte).
bool has_control_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    if (byte == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

Result<std::string> checked_field_path(const host::Call& call) {
  std::string key = call.text("field_path");
  if (Status valid = validate_field_path(key); !valid.ok()) return std::move(valid).take_error();
  return key;
}

}  // namespace

Status validate_field_path(std::string_view key) {
  if (key.empty()) return fail("Field path must not be empty");
  if (key.size() > kMaxFieldPathBytes) return fail("Field path too long (max 512 chars)");
  if (has_control_character(key)) return fail("Field path contains invalid characters");
  return {};
}

Result<json> vault_get(const host::Call& call) {
  const Result<std::string> key = checked_field_path(call);
  if (!key.ok()) return fail(key.error());
  const Result<std::optional<std::string>> value = wexo::vault::get(*key);
  if (!value.ok()) return fail(value.error());
  // A missing entry answers null, which the page can tell from a stored empty string.
  return json{{"value", value->has_value() ? json(**value) : json(nullptr)}};
}

Result<json> vault_set(const host::Call& call) {
  const Result<std::string> key = checked_field_path(call);
  if (!key.ok()) return fail(key.error());
  if (const Status saved = wexo::vault::set(*key, call.text("value")); !saved.ok()) return fail(saved.error());
  return json{{"status", "saved"}};
}

Result<json> vault_delete(const host::Call& call) {
  const Result<std::string> key = checked_field_path(call);
  if (!key.ok()) return fail(key.error());
  const Result<bool> deleted = wexo::vault::delete_key(*key);
  if (!deleted.ok()) return fail(deleted.error());
  return json{{"deleted", *deleted}};
}

Result<json> vault_list(const host::Call& call) {
  const Result<std::vector<std::string>> keys = wexo::vault::list(call.text("prefix"));
  if (!keys.ok()) return fail(keys.error());
  return json{{"keys", *keys}};
}

}  // namespace wexo::commands::vault
