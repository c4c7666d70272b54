#include "user_data/user_data.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>
#include <vector>

#include "common/log.h"
#include "common/text.h"
#include "config/data_dir.h"
#include "teller/cache/purge.h"
#include "vault/vault.h"
#include "wexo_vault/files.h"

namespace wexo::user_data {
namespace fs = std::filesystem;
namespace {

constexpr const char* kMarkerName = ".last_user_id";

std::mutex guard_mutex;  // one sign-in check at a time: a check reads the marker, wipes and writes it

// The vault entries of the machine's bank-API identity, which a new user keeps.
const std::vector<std::string> kKeptVaultKeys = {
    "teller.app_id", "teller.application_id", "teller.cert_pem", "teller.key_pem", "teller.environment",
};

// The user's files of the data directory.
constexpr std::array kUserFiles = {
    "schedules.json",        "playbook.json",      "playbooks.json",   "user_profile.json", "installed_skills.json",
    "skills_backup.json",    "learnings.json",     "payee_categories.json", "mobile.json", "relay.json",
    "relay_token.json",      "gateway_token",      "device.json",
};

// The user's databases, each with its two side files.
constexpr std::array kUserDatabases = {"learnings.db", "memory.db", "wexo.db", "trace.db"};
constexpr std::array kDatabaseSuffixes = {"", "-shm", "-wal"};

// The user's folders of the data directory, removed with their contents.
constexpr std::array kUserFolders = {"audit", "insights", "screenshots", "sessions", "user_files", "cache", "canvas"};

fs::path marker_path() { return config::data_dir() / kMarkerName; }

// Removes `name` of the data directory when it exists (a folder with
// everything in it); logs a failure after `what` ("failed to remove ").
bool remove_entry(const std::string& name, bool folder, const char* what) {
  std::error_code error;
  if (folder) {
    fs::remove_all(config::data_dir() / name, error);
  } else {
    fs::remove(config::data_dir() / name, error);
  }
  if (!error) return true;
  log::warn(std::string("[UserData] ") + what + name + ": " + error.message());
  return false;
}

// The user id that one member gives, or nothing when it is not usable.
std::optional<std::string> usable_id(const json& member) {
  if (member.is_string()) {
    const auto& text = member.get_ref<const std::string&>();
    if (!text.empty()) return text;
  } else if (member.is_number_integer()) {
    if (member.is_number_unsigned()) {
      const auto value = member.get<std::uint64_t>();
      if (value <= static_cast<std::uint64_t>(INT64_MAX)) return std::to_string(value);
    } else {
      return std::to_string(member.get<std::int64_t>());
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> extract_user_id(const json& account_info) {
  if (!account_info.is_object()) return std::nullopt;
  for (const char* key : {"id", "user_id", "uid", "sub"}) {
    const auto it = account_info.find(key);
    if (it == account_info.end()) continue;
    if (auto id = usable_id(*it)) return id;
  }
  const auto email = account_info.find("email");
  if (email != account_info.end() && email->is_string() && !email->get_ref<const std::string&>().empty()) {
    return unicode_lower(email->get<std::string>());
  }
  return std::nullopt;
}

std::optional<std::string> read_marker() {
  std::ifstream in(marker_path(), std::ios::binary);
  if (!in) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  const std::string_view id = trim(text);
  if (id.empty()) return std::nullopt;
  return std::string(id);
}

void write_marker(std::string_view user_id) {
  // A folder that cannot be made fails the write below, which is logged.
  (void)config::create_data_dir(config::data_dir());
  if (wexo_vault::Status written = wexo_vault::write_file_durably(marker_path(), user_id); !written.ok()) {
    log::warn("[UserData] failed to write user marker: " + written.message());
  }
}

Status wipe_local_user_data() {
  bool complete = true;
  // The vault keeps the previous file as its backup at every save, so the
  // first wipe's backup still holds the old user's entries; the second save
  // replaces that backup with the wiped vault.
  Status wiped_vault = vault::wipe_except(kKeptVaultKeys);
  if (wiped_vault) wiped_vault = vault::wipe_except(kKeptVaultKeys);
  if (!wiped_vault) {
    log::warn("[UserData] vault wipe failed: " + wiped_vault.error());
    complete = false;
  }
  if (Status wiped = teller::cache::wipe_all_user_data(); !wiped) {
    log::warn("[UserData] store wipe failed: " + wiped.error());
    complete = false;
  }
  for (const char* name : kUserFiles) complete &= remove_entry(name, false, "failed to remove ");
  for (const char* name : kUserDatabases) {
    for (const char* suffix : kDatabaseSuffixes) {
      complete &= remove_entry(std::string(name) + suffix, false, "failed to remove ");
    }
  }
  for (const char* name : kUserFolders) complete &= remove_entry(name, true, "failed to clear dir ");
  if (!complete) {
    log::warn("[UserData] Local user data wipe incomplete; the user marker stays as it was");
    return fail("Local user data wipe incomplete");
  }
  log::info("[UserData] Local user data wipe complete");
  return {};
}

void on_login(const json& account_info) {
  std::lock_guard lock(guard_mutex);
  const auto id = extract_user_id(account_info);
  if (!id) {
    log::warn("[UserData] Could not extract user id from account_info; skipping isolation check");
    return;
  }
  const auto marker = read_marker();
  if (!marker) {
    log::info("[UserData] No prior user marker — wiping local data and stamping for " + *id);
  } else if (*marker != *id) {
    log::warn("[UserData] User switch detected (" + *marker + " -> " + *id + "). Wiping local user data.");
  } else {
    return;
  }
  if (wipe_local_user_data()) write_marker(*id);
}

void ensure_marker_for_existing_session(const json& account_info) {
  std::lock_guard lock(guard_mutex);
  if (read_marker()) return;
  const auto id = extract_user_id(account_info);
  if (!id) return;
  log::info("[UserData] Stamping initial user marker for restored session");
  write_marker(*id);
}

}  // namespace wexo::user_data
