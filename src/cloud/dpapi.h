// Machine-key protection: every secret kept outside the vault is stored as a
// blob encrypted with AES-256-GCM under one random 32-byte key that lives in
// the data directory (".machine_key", mode 0600) and never leaves the machine.
//
// A blob is the 12-byte nonce, the ciphertext (as long as the plaintext) and
// the 16-byte tag, without associated data: always 28 bytes longer than its
// plaintext. Callers that keep a blob in text encode it themselves. The key
// file is read anew by every call, is created once by the first call that
// finds none (racing callers, in this process or others, all end up with the
// one key on disk), and is never replaced: a file of the wrong size stops
// every call until the user removes it. No lock is taken; any thread may call
// at any time. `key_file` is for tests; callers use the default.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"
#include "config/data_dir.h"

namespace wexo::cloud::dpapi {

// ".machine_key" in the data directory `dir`.
std::filesystem::path machine_key_path(const std::filesystem::path& dir = config::data_dir());

// The 32-byte key, created when there is no key file. Fails with the
// operating system's message, the corrupt-file message for a file of another
// size, or "Failed to set 0600 permissions on machine key: " and the reason.
Result<std::string> load_or_create_machine_key(const std::filesystem::path& key_file = machine_key_path());

// The blob of `plaintext` under a fresh nonce. Fails with the key's error or
// "AES-GCM encrypt failed: " and the cipher's text.
Result<std::string> protect(std::string_view plaintext, const std::filesystem::path& key_file = machine_key_path());

// The plaintext of `blob`. Fails with "ciphertext too short to contain nonce +
// tag" for fewer than 13 bytes (without touching the key file), with the
// key's error, or with "AES-GCM decrypt failed: " and the cipher's fixed text.
Result<std::string> unprotect(std::string_view blob, const std::filesystem::path& key_file = machine_key_path());

}  // namespace wexo::cloud::dpapi
