#include "wexo_vault/vault.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>

#include "wexo_vault/crypto.h"
#include "wexo_vault/files.h"
#include "wexo_vault/locked_key.h"

namespace wexo_vault {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

constexpr std::string_view kNotConfigured = "vault key material is not configured";

std::atomic<std::size_t> key_derivations = 0;

// The names that the vault key is derived for, besides the key material.
struct KeyNames {
  std::string host;
  std::string user;
  bool operator==(const KeyNames&) const = default;
};

// A derived key and the names it belongs to, kept because deriving it costs
// kKeyIterations rounds of PBKDF2 under the vault mutex.
struct CachedKey {
  KeyNames names;
  std::unique_ptr<LockedKey> key;
};

// A key that could not be kept in locked memory: it serves one operation and
// is wiped when that ends.
struct TransientKey {
  std::string bytes;
  TransientKey() = default;
  TransientKey(const TransientKey&) = delete;
  TransientKey& operator=(const TransientKey&) = delete;
  ~TransientKey() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

// The one vault of the process. Invariants:
//  1. Every member is guarded by vault_mutex(), and no function that holds it
//     calls a public operation (the mutex is not re-entrant).
//  2. `entries` is what was loaded from the file plus every change since, once
//     `loaded` is set; the load is tried at most once per path and material.
//  3. `unreadable` names the files found at load that did not decrypt; no save
//     writes over or copies them before they have been moved aside.
//  4. Once `poisoned` is set, nothing changes any more.
//  5. `cached_key`, when set, is the key of `material` and of the host and
//     user names it records; setting the material drops it, and a load or
//     save under other names derives the key again.
struct VaultInner {
  std::optional<fs::path> path_override;
  std::optional<VaultKeyMaterial> material;
  std::map<std::string, std::string, std::less<>> entries;
  bool loaded = false;
  std::vector<fs::path> unreadable;
  bool poisoned = false;
  std::optional<CachedKey> cached_key;
  bool told_key_not_locked = false;
};

std::mutex& vault_mutex() {
  static std::mutex mutex;
  return mutex;
}

VaultInner& vault() {
  static VaultInner inner;  // guarded by vault_mutex()
  return inner;
}

// True when the JSON writer accepts `text`: the vault takes exactly the texts
// that it can store.
bool is_utf8(std::string_view text) {
  try {
    (void)json(std::string(text)).dump();
    return true;
  } catch (const json::type_error&) {
    return false;
  }
}

// The value of the first of the two variables that is set and valid UTF-8
// (an empty value counts), else `fallback`.
std::string first_variable(const char* first, const char* second, std::string fallback) {
  for (const char* name : {first, second}) {
    const char* value = std::getenv(name);
    if (value && is_utf8(value)) return value;
  }
  return fallback;
}

// The data directory's rule, without creating anything.
fs::path default_path() {
  const std::string base = first_variable("USERPROFILE", "HOME", ".");
  const fs::path dir = base.empty() ? fs::path(".wexo") : fs::path(base) / ".wexo";
  return dir / "vault.enc";
}

fs::path resolve_path(const VaultInner& v) { return v.path_override.value_or(default_path()); }

bool file_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// The vault file when it exists, else the older "vault.json" beside it when
// that exists (read as a file of this format), else the vault file.
fs::path resolve_read_path(const VaultInner& v) {
  const fs::path path = resolve_path(v);
  if (file_exists(path)) return path;
  fs::path older = path.parent_path() / "vault.json";
  return file_exists(older) ? older : path;
}

fs::path backup_path(fs::path path) { return path.replace_extension("enc.bak"); }

KeyNames current_names(const VaultKeyMaterial& m) {
  return {.host = first_variable("COMPUTERNAME", "HOSTNAME", m.host_fallback),
          .user = first_variable("USERNAME", "USER", m.user_fallback)};
}

Status derive_key(const VaultKeyMaterial& m, const KeyNames& names, TransientKey* key) {
  ++key_derivations;
  const std::string password = m.word + m.separator + names.host + m.separator + names.user;
  return pbkdf2_hmac_sha256(password, m.salt, kKeyIterations, &key->bytes);
}

// The vault key of the current material and names in *key: the cached one
// when it was derived for these names, else a new one, which is kept in a
// locked page for the next operations. When no page can be locked the key
// lives in *transient for this operation alone (said once on standard error).
Status vault_key(VaultInner& v, TransientKey* transient, std::string_view* key) {
  const KeyNames names = current_names(*v.material);
  if (v.cached_key && v.cached_key->names == names) {
    *key = v.cached_key->key->bytes();
    return {};
  }
  v.cached_key.reset();
  if (Status derived = derive_key(*v.material, names, transient); !derived.ok()) return derived;
  std::unique_ptr<LockedKey> locked;
  if (Status kept = LockedKey::create(transient->bytes, &locked); !kept.ok()) {
    if (!v.told_key_not_locked) {
      std::fprintf(stderr, "vault: the key cannot be kept in locked memory (%s); it is derived for every use\n",
                   kept.message().c_str());
      v.told_key_not_locked = true;
    }
    *key = transient->bytes;
    return {};
  }
  v.cached_key = CachedKey{.names = names, .key = std::move(locked)};
  *key = v.cached_key->key->bytes();
  return {};
}

// Parses a JSON object of string values into *entries; false otherwise.
bool parse_entries(const std::string& plaintext, std::map<std::string, std::string, std::less<>>* entries) {
  const json parsed = json::parse(plaintext, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return false;
  std::map<std::string, std::string, std::less<>> result;
  for (const auto& [key, value] : parsed.items()) {
    if (!value.is_string()) return false;
    result.emplace(key, value.get<std::string>());
  }
  *entries = std::move(result);
  return true;
}

// Reads, decrypts and parses the backup of a file that did not decrypt.
bool recover_from_backup(const fs::path& backup, std::string_view key, VaultInner& v) {
  std::string file;
  std::string plaintext;
  return read_file(backup, &file).ok() && file.size() > kNonceBytes && aes_gcm_open(key, file, &plaintext).ok() &&
         parse_entries(plaintext, &v.entries);
}

void ensure_loaded(VaultInner& v) {
  if (v.loaded) return;
  v.loaded = true;  // before reading: a failed load is not retried
  const fs::path read_path = resolve_read_path(v);
  std::string file;
  if (!read_file(read_path, &file).ok() || file.size() <= kNonceBytes) return;
  TransientKey transient;
  std::string_view key;
  std::string plaintext;
  Status opened = vault_key(v, &transient, &key);
  if (opened.ok()) opened = aes_gcm_open(key, file, &plaintext);
  if (opened.ok()) {
    (void)parse_entries(plaintext, &v.entries);  // a text of another shape leaves the vault empty
    return;
  }
  std::fputs("vault: decryption failed, attempting backup recovery\n", stderr);
  if (read_path == resolve_path(v)) v.unreadable.push_back(read_path);
  const fs::path backup = backup_path(read_path);
  if (recover_from_backup(backup, key, v)) {
    std::fputs("vault: recovered from backup\n", stderr);
    return;
  }
  std::fputs("vault: backup recovery also failed, starting with empty vault\n", stderr);
  if (file_exists(backup)) v.unreadable.push_back(backup);
}

std::string utc_stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

Status move_unreadable_aside(VaultInner& v) {
  const std::string suffix = ".unreadable-" + utc_stamp();
  while (!v.unreadable.empty()) {
    const fs::path path = v.unreadable.back();
    if (file_exists(path)) {
      fs::path moved;
      if (Status s = move_aside(path, suffix, &moved); !s.ok()) return s;
      std::fprintf(stderr, "vault: %s could not be decrypted; moved it aside to %s\n", path.c_str(), moved.c_str());
    }
    v.unreadable.pop_back();
  }
  return {};
}

Status flush(VaultInner& v) {
  json object = json::object();
  for (const auto& [key, value] : v.entries) object[key] = value;
  const std::string plaintext = object.dump();
  TransientKey transient;
  std::string_view key;
  std::string sealed;
  Status encrypted = vault_key(v, &transient, &key);
  if (encrypted.ok()) encrypted = aes_gcm_seal(key, plaintext, &sealed);
  if (!encrypted.ok()) return Status::error("vault encryption failed: " + encrypted.message());

  const fs::path target = resolve_path(v);
  (void)create_private_directories(target.parent_path());  // a failure shows in the write below
  if (Status moved = move_unreadable_aside(v); !moved.ok()) return Status::error("vault write failed: " + moved.message());
  std::string previous;
  if (read_file(target, &previous).ok()) {
    (void)write_file_durably(backup_path(target), previous);  // without a backup the save still goes on
  }
  if (Status written = write_file_durably(target, sealed); !written.ok()) {
    return Status::error("vault write failed: " + written.message());
  }
  return {};
}

// Runs `body` on the vault under its mutex. A body that throws poisons the
// lock: the state may be half changed, so nothing may use it afterwards.
template <class Body>
Status locked(Body&& body) {
  std::lock_guard lock(vault_mutex());
  VaultInner& v = vault();
  if (v.poisoned) return Status::error(std::string(kPoisonedLock));
  try {
    return body(v);
  } catch (const std::exception& e) {
    v.poisoned = true;
    return Status::error(std::string("vault operation failed: ") + e.what());
  } catch (...) {
    v.poisoned = true;
    return Status::error("vault operation failed");
  }
}

// Runs `body` on the loaded vault.
template <class Body>
Status with_loaded(Body&& body) {
  return locked([&](VaultInner& v) -> Status {
    if (!v.material || !v.material->complete()) return Status::error(std::string(kNotConfigured));
    ensure_loaded(v);
    return body(v);
  });
}

void reset(VaultInner& v) {
  v.entries.clear();
  v.loaded = false;
  v.unreadable.clear();
}

}  // namespace

bool VaultKeyMaterial::complete() const {
  return !word.empty() && !separator.empty() && !host_fallback.empty() && !user_fallback.empty() && !salt.empty();
}

void set_key_material(VaultKeyMaterial material) {
  (void)locked([&](VaultInner& v) {
    v.material = std::move(material);
    v.cached_key.reset();
    reset(v);
    return Status();
  });
}

void set_path(std::filesystem::path path) {
  (void)locked([&](VaultInner& v) {
    v.path_override = std::move(path);
    reset(v);
    return Status();
  });
}

Status get(std::string_view key, std::optional<std::string>* value) {
  return with_loaded([&](VaultInner& v) {
    const auto it = v.entries.find(key);
    *value = it == v.entries.end() ? std::nullopt : std::optional<std::string>(it->second);
    return Status();
  });
}

Status set(std::string_view key, std::string_view value) {
  if (!is_utf8(key) || !is_utf8(value)) return Status::error("vault keys and values must be valid UTF-8");
  return with_loaded([&](VaultInner& v) {
    v.entries.insert_or_assign(std::string(key), std::string(value));
    return flush(v);
  });
}

Status set_all(const std::vector<std::pair<std::string, std::string>>& entries) {
  for (const auto& [key, value] : entries) {
    if (!is_utf8(key) || !is_utf8(value)) return Status::error("vault keys and values must be valid UTF-8");
  }
  return with_loaded([&](VaultInner& v) {
    auto before = v.entries;
    for (const auto& [key, value] : entries) v.entries.insert_or_assign(key, value);
    Status saved = flush(v);
    if (!saved.ok()) v.entries = std::move(before);
    return saved;
  });
}

Status delete_key(std::string_view key, bool* deleted) {
  return with_loaded([&](VaultInner& v) {
    const auto it = v.entries.find(key);
    if (it == v.entries.end()) {
      *deleted = false;
      return Status();
    }
    v.entries.erase(it);
    Status saved = flush(v);
    if (saved.ok()) *deleted = true;
    return saved;
  });
}

Status list(std::string_view prefix, std::vector<std::string>* keys) {
  return with_loaded([&](VaultInner& v) {
    std::vector<std::string> matching;
    for (const auto& entry : v.entries) {
      if (entry.first.starts_with(prefix)) matching.push_back(entry.first);
    }
    *keys = std::move(matching);
    return Status();
  });
}

Status wipe_except(const std::vector<std::string>& keep) {
  return with_loaded([&](VaultInner& v) {
    std::erase_if(v.entries, [&](const auto& entry) {
      return std::find(keep.begin(), keep.end(), entry.first) == keep.end();
    });
    return flush(v);
  });
}

std::size_t test_key_derivations() { return key_derivations; }

void test_fail_while_holding_lock() {
  (void)locked([](VaultInner&) -> Status { throw std::runtime_error("a holder failed"); });
}

}  // namespace wexo_vault
