// The local vault: an encrypted store of text keys and text values kept in
// one file.
//
// The whole vault is loaded once per process, on first use, and rewritten
// whole, through a temporary file and a rename, after every change; the
// previous file is kept as a backup beside it ("vault.enc.bak" for
// "vault.enc"). The file is a 12-byte nonce followed by the AES-256-GCM
// ciphertext and tag of one compact JSON object of string values; the key is
// PBKDF2-HMAC-SHA256 (100,000 iterations) of a password made of the key
// material's word, this machine's host name and the user name, joined by the
// material's separator, and the material's salt, so the vault opens only on
// the same machine under the same names. The key is derived once and kept for
// the process in a locked page (wexo_vault/locked_key.h), which is wiped when
// the process ends; it is derived again when the key material is set or the
// host or user name differs at a later load or save. Where no memory can be
// locked it is derived for every load and save instead.
//
// Every function is synchronous and holds the one process-wide vault mutex
// for its whole duration, key derivation and file access included. Nothing
// guards the file against a second process. Load problems never reach the
// caller: a file that cannot be read leaves the vault empty, and a file that
// does not decrypt is recovered from its backup when possible, with a line on
// standard error. A vault file that does not decrypt is never overwritten: the
// next save first moves it (and an unusable backup) aside under a new name
// ending ".unreadable-<UTC time>", and says so on standard error.
//
// Once an operation has failed inside the mutex (an exception in a holder),
// every later operation fails at once with kPoisonedLock.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wexo_vault/status.h"

namespace wexo_vault {

inline constexpr std::string_view kPoisonedLock = "poisoned lock: another task failed inside";
inline constexpr unsigned kKeyIterations = 100000;

// The fixed parts of the vault key. They are the application's to choose
// once: every build that is to read the same vault files must use the same.
struct VaultKeyMaterial {
  std::string word;           // the first part of the password
  std::string separator;      // joins the three parts of the password
  std::string host_fallback;  // the host name when COMPUTERNAME and HOSTNAME are absent
  std::string user_fallback;  // the user name when USERNAME and USER are absent
  std::string salt;

  // True when every part is non-empty.
  bool complete() const;
};

// Sets the key material, empties the vault in memory and marks it unloaded.
// Until complete material is set, every operation below fails with
// "vault key material is not configured".
void set_key_material(VaultKeyMaterial material);

// Points the vault at `path`, empties it in memory and marks it unloaded, so
// that the next operation loads from there. Before any call the vault is
// ".wexo/vault.enc" under USERPROFILE, else HOME, else the working directory.
// Does nothing once the lock is poisoned.
void set_path(std::filesystem::path path);

// The value of `key` in *value, or nullopt when the key is absent.
Status get(std::string_view key, std::optional<std::string>* value);

// Inserts or replaces the entry and saves the vault. Key and value must be
// valid UTF-8; otherwise nothing changes. When the save fails the change
// stays in memory and is written by the next successful save.
Status set(std::string_view key, std::string_view value);

// Inserts or replaces every entry of `entries` (later pairs win over
// earlier ones of the same key) and saves the vault once: on disk all of them
// are written by one save or none is. Keys and values must be valid UTF-8;
// otherwise nothing changes. When the save fails the vault in memory is put
// back as it was, so that no later save writes a part of them.
Status set_all(const std::vector<std::pair<std::string, std::string>>& entries);

// Removes the entry. *deleted is true when the key was present (the vault is
// then saved) and false when it was absent (nothing is written).
Status delete_key(std::string_view key, bool* deleted);

// Every key that begins with `prefix`, compared byte by byte, in no
// particular order; the empty prefix gives every key.
Status list(std::string_view prefix, std::vector<std::string>* keys);

// Removes every entry whose key is not in `keep` and saves the vault, also
// when nothing was removed.
Status wipe_except(const std::vector<std::string>& keep);

// For tests only: how many times this process has derived the vault key.
std::size_t test_key_derivations();

// For tests only: runs a holder of the vault mutex that fails, which poisons
// the lock for the rest of the process.
void test_fail_while_holding_lock();

}  // namespace wexo_vault
