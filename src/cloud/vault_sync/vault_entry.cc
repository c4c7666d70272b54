/*
 * Separates the two ways a vault lookup can come up empty: a failed read keeps the vault's error,
 * while a missing entry gives the caller's text.
 */
#include "cloud/vault_sync/vault_entry.h"

#include "vault/vault.h"

namespace wexo::cloud::vault_sync {

Result<std::string> required_vault_entry(std::string_view key, std::string_view absent) {
  auto value = vault::get(key);
  if (!value) return std::move(value).take_error();
  // Tests presence, not content: an entry with empty text passes.
  if (!*value) return fail(std::string(absent));
  return std::move(**value);
}

bool vault_entry_present(std::string_view key) {
  auto value = vault::get(key);
  return value && value->has_value();
}

}  // namespace wexo::cloud::vault_sync
