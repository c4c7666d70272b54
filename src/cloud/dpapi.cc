/*
 * Encrypts and decrypts small secrets with a key kept in a file. Both directions first obtain the
 * key through load_or_create_machine_key, which reads an existing file or creates one, and then
 * hand the AES-GCM work to wexo_vault. The key file is the only state they share, so a blob opens
 * only while the key that sealed it is still on disk.
 */
#include "cloud/dpapi.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "wexo_vault/crypto.h"
#include "wexo_vault/files.h"

namespace wexo::cloud::dpapi {
namespace {

Result<std::string> read_key(const std::filesystem::path& key_file) {
  std::string key;
  if (wexo_vault::Status read = wexo_vault::read_file(key_file, &key); !read.ok()) return fail(read.message());
  // Keys created by a racing caller pass through this check too; an empty file counts as corrupt
  // (0 bytes), not as missing.
  if (key.size() != wexo_vault::kKeyBytes) {
    return fail("Machine key file \"" + key_file.string() + "\" is corrupt (" + std::to_string(key.size()) +
                " bytes, expected 32). Remove the file manually to regenerate (all DPAPI-encrypted data will be "
                "lost).");
  }
  return key;
}

// Creates the key file with a new key, or reads the one that a racing caller
// created first.
Result<std::string> create_key(const std::filesystem::path& key_file) {
  std::string key;
  if (wexo_vault::Status drawn = wexo_vault::random_bytes(wexo_vault::kKeyBytes, &key); !drawn.ok()) {
    return fail(drawn.message());
  }
  bool created = false;
  if (wexo_vault::Status written = wexo_vault::create_file_once(key_file, key, &created); !written.ok()) {
    return fail(written.message());
  }
  // Losing the race discards the key drawn above: data sealed under it could not be opened later,
  // because the file holds the winner's key.
  if (!created) return read_key(key_file);
  // The file was created with mode 0600 less the process's mask; this makes it
  // exactly 0600 (it only ever adds the owner's bits back).
  if (::chmod(key_file.c_str(), 0600) != 0) {
    return fail("Failed to set 0600 permissions on machine key: " + std::generic_category().message(errno));
  }
  return key;
}

}  // namespace

std::filesystem::path machine_key_path(const std::filesystem::path& dir) { return dir / ".machine_key"; }

Result<std::string> load_or_create_machine_key(const std::filesystem::path& key_file) {
  std::error_code ec;
  const auto status = std::filesystem::status(key_file, ec);
  // A status error also leads to create_key, whose create-once call then reports the failure or
  // finds the existing file and reads it.
  if (!ec && std::filesystem::exists(status)) return read_key(key_file);
  return create_key(key_file);
}

Result<std::string> protect(std::string_view plaintext, const std::filesystem::path& key_file) {
  Result<std::string> key = load_or_create_machine_key(key_file);
  if (!key.ok()) return std::move(key).take_error();
  std::string blob;
  if (wexo_vault::Status sealed = wexo_vault::aes_gcm_seal(*key, plaintext, &blob); !sealed.ok()) {
    return fail("AES-GCM encrypt failed: " + sealed.message());
  }
  return blob;
}

Result<std::string> unprotect(std::string_view blob, const std::filesystem::path& key_file) {
  // Rejects 0 to 12 bytes. Even an empty plaintext seals to 12 + 16 = 28 bytes, so lengths 13 to
  // 27 are left for aes_gcm_open to judge.
  if (blob.size() <= wexo_vault::kNonceBytes) return fail("ciphertext too short to contain nonce + tag");
  Result<std::string> key = load_or_create_machine_key(key_file);
  if (!key.ok()) return std::move(key).take_error();
  std::string plaintext;
  if (wexo_vault::Status opened = wexo_vault::aes_gcm_open(*key, blob, &plaintext); !opened.ok()) {
    return fail("AES-GCM decrypt failed: " + opened.message());
  }
  return plaintext;
}

}  // namespace wexo::cloud::dpapi
