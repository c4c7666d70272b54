/*
 * Brings the entries of the older passphrase-sealed vault file into the current vault.
 * migrate_legacy_vault drives it: it loads the passphrase, decrypts the file, flattens nested
 * objects to dotted keys and stores the missing ones through get and set, so the vault's path must
 * be chosen before it runs. A failure up to decryption leaves the file for the next start, and the
 * rename at the end is what stops the migration from running again.
 */
#include "vault/migration.h"

#include <cstdio>
#include <system_error>

#include "cloud/dpapi.h"
#include "common/json_depth.h"
#include "common/utf8.h"
#include "vault/vault.h"
#include "wexo_vault/crypto.h"
#include "wexo_vault/files.h"

namespace wexo::vault {
namespace {

constexpr std::size_t kSaltBytes = 32;
// 32 bytes of salt and 12 of nonce make 44.
constexpr std::size_t kHeaderBytes = kSaltBytes + wexo_vault::kNonceBytes;

void report(const std::string& line) { std::fprintf(stderr, "vault migration: %s\n", line.c_str()); }

// Extends the key at each object level and stops at anything else, so {"a": {"b": 1, "c": [true]}}
// gives "a.b" = "1" and "a.c" = "[true]". An empty nested object leaves no entry. emplace keeps
// the first value when two paths give the same key.
void flatten_value_recursive(const std::string& key, const json& value, std::map<std::string, std::string>& out) {
  if (value.is_string()) {
    out.emplace(key, value.get<std::string>());
  } else if (value.is_object()) {
    for (const auto& [name, member] : value.items()) flatten_value_recursive(key + "." + name, member, out);
  } else {
    out.emplace(key, value.dump());
  }
}

// Each error text begins with the step that failed, which lets the one report line of the caller
// tell a missing file from a blob that this machine cannot open.
Result<std::string> load_passphrase(const std::filesystem::path& dir) {
  std::string blob;
  if (wexo_vault::Status read = wexo_vault::read_file(dir / ".vault_passphrase", &blob); !read.ok()) {
    return fail("read: " + read.message());
  }
  Result<std::string> passphrase = cloud::dpapi::unprotect(blob, cloud::dpapi::machine_key_path(dir));
  if (!passphrase.ok()) return fail("DPAPI unprotect: " + passphrase.error());
  if (!is_valid_utf8(*passphrase)) return fail("UTF-8: invalid UTF-8 sequence");
  return passphrase;
}

// Sets every flattened entry that the vault does not hold yet; returns how
// many were set.
int import_entries(const std::map<std::string, std::string>& entries) {
  int count = 0;
  for (const auto& [key, value] : entries) {
    // A failed lookup is not the same as an absent key. The entry is skipped, because setting it
    // could overwrite a newer value.
    const Result<std::optional<std::string>> current = get(key);
    if (!current.ok()) {
      report("failed to check key '" + key + "': " + current.error());
      continue;
    }
    if (current->has_value()) continue;  // the value already in the vault wins
    // Each set is saved on its own, so a run that is cut short keeps what it stored, and the next
    // run passes over those keys.
    if (const Status stored = set(key, value); !stored.ok()) {
      report("failed to set key '" + key + "': " + stored.error());
      continue;
    }
    ++count;
  }
  return count;
}

}  // namespace

Result<json> decrypt_legacy_vault(std::string_view bytes, std::string_view passphrase) {
  std::string key;
  std::string plaintext;
  // The length test must come first: substr throws when its start lies past the end. The key is
  // derived from the first 32 bytes, and the rest goes to the cipher as nonce, ciphertext and tag.
  const bool opened =
      bytes.size() > kSaltBytes &&
      wexo_vault::pbkdf2_hmac_sha256(passphrase, bytes.substr(0, kSaltBytes), kLegacyKeyIterations, &key).ok() &&
      wexo_vault::aes_gcm_open(key, bytes.substr(kSaltBytes), &plaintext).ok();
  // GCM's tag check fails alike for a wrong key and for altered bytes, hence the question mark.
  if (!opened) return fail("decryption failed (wrong passphrase?)");
  Result<json> object = parse_json(plaintext);
  if (!object) return fail("JSON parse: " + object.error());
  // An array would otherwise pass through items() with its indexes "0", "1" as keys.
  if (!object->is_object()) return fail("JSON parse: the older vault is not a JSON object");
  return object;
}

std::map<std::string, std::string> flatten_value_map(const json& object) {
  std::map<std::string, std::string> entries;
  for (const auto& [key, value] : object.items()) flatten_value_recursive(key, value, entries);
  return entries;
}

void migrate_legacy_vault(const std::filesystem::path& dir) {
  const std::filesystem::path older = dir / "vault.json";
  std::error_code ec;
  if (!std::filesystem::exists(older, ec) || !std::filesystem::exists(dir / ".vault_passphrase", ec)) return;

  std::string bytes;
  if (wexo_vault::Status read = wexo_vault::read_file(older, &bytes); !read.ok()) {
    return report("failed to read vault.json: " + read.message());
  }
  // A file of 44 bytes or fewer has no room for ciphertext, so it is turned away before the slow
  // key derivation.
  if (bytes.size() <= kHeaderBytes) return report("vault.json too short, skipping");
  const Result<std::string> passphrase = load_passphrase(dir);
  if (!passphrase.ok()) return report("failed to load passphrase: " + passphrase.error());
  const Result<json> object = decrypt_legacy_vault(bytes, *passphrase);
  if (!object.ok()) return report("failed to decrypt vault.json: " + object.error());
  if (object->empty()) return report("old vault is empty, skipping");

  if (const int count = import_entries(flatten_value_map(*object)); count > 0) {
    report("migrated " + std::to_string(count) + " keys from vault.json to vault.enc");
  }
  // Moved aside even when some entries failed: they were reported above.
  std::filesystem::path migrated = older;
  // Only the last extension, ".json", is replaced, which gives "vault.json.migrated".
  migrated.replace_extension("json.migrated");
  // Were the file left under its old name, the next start would import it again and bring back
  // keys deleted since.
  std::filesystem::rename(older, migrated, ec);
  if (ec) report("failed to rename vault.json: " + ec.message());
}

}  // namespace wexo::vault
