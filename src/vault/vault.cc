/*
 * Stands between the program and the vault library: each operation first makes sure that the key
 * material is set, then calls the library and converts its status to the program's own result
 * types. init chooses the file and then starts the migration, which comes back in through get and
 * set. The path kept here only answers vault_path; the library is given its own.
 */
#include "vault/vault.h"

#include <mutex>

#include "config/data_dir.h"
#include "config/settings.h"
#include "vault/migration.h"
#include "wexo_vault/vault.h"

namespace wexo::vault {
namespace {

std::mutex path_mutex;
std::filesystem::path path;  // guarded by path_mutex

// Hands the library its key material from the settings, once per process.
// Their values never change: every vault file so far is sealed under them.
void configure() {
  // Callers that arrive during the first call wait until it has finished, so none reaches the
  // library without key material. If reading a setting throws, the flag stays unset and the next
  // caller tries again.
  static std::once_flag once;
  std::call_once(once, [] {
    wexo_vault::set_key_material({
        .word = config::setting_text("vault.key_word"),
        .separator = config::setting_text("vault.key_separator"),
        .host_fallback = config::setting_text("vault.host_fallback"),
        .user_fallback = config::setting_text("vault.user_fallback"),
        .salt = config::setting_text("vault.key_salt"),
    });
  });
}

Status converted(const wexo_vault::Status& status) {
  if (!status.ok()) return fail(status.message());
  return {};
}

// Runs a library operation that writes its value through a pointer.
template <class T, class Operation>
Result<T> forward(Operation operation) {
  // The value is returned only when the operation succeeded; on failure whatever it wrote is
  // dropped and the error is moved out.
  configure();
  T value{};
  if (Status status = converted(operation(&value)); !status.ok()) return std::move(status).take_error();
  return value;
}

}  // namespace

void init() {
  configure();
  const std::filesystem::path file = config::data_dir() / "vault.enc";
  wexo_vault::set_path(file);
  {
    std::lock_guard lock(path_mutex);
    path = file;
  }
  // Must come after set_path, since the migration stores into the file chosen above. path_mutex is
  // already released here.
  migrate_legacy_vault(config::data_dir());
}

std::filesystem::path vault_path() {
  std::lock_guard lock(path_mutex);
  return path;
}

Result<std::optional<std::string>> get(std::string_view key) {
  return forward<std::optional<std::string>>([&](auto* value) { return wexo_vault::get(key, value); });
}

Status set(std::string_view key, std::string_view value) {
  configure();
  return converted(wexo_vault::set(key, value));
}

Status set_all(const std::vector<std::pair<std::string, std::string>>& entries) {
  configure();
  return converted(wexo_vault::set_all(entries));
}

Result<bool> delete_key(std::string_view key) {
  return forward<bool>([&](bool* deleted) { return wexo_vault::delete_key(key, deleted); });
}

Result<std::vector<std::string>> list(std::string_view prefix) {
  return forward<std::vector<std::string>>([&](auto* keys) { return wexo_vault::list(prefix, keys); });
}

Status wipe_except(const std::vector<std::string>& keep) {
  configure();
  return converted(wexo_vault::wipe_except(keep));
}

}  // namespace wexo::vault
