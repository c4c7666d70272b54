/*
 * Pulls a certificate and a private key, both PEM text, out of one zip archive through minizip.
 * extract_pems_from_zip walks the entries, sorts them into roles by lower-cased name and has
 * read_current_entry unpack those with a role. The zip handle carries the position that these
 * steps share, so an entry must be read before the walk moves on. Buffers dropped along the way
 * may hold key text, hence the wipe_secret calls.
 */
#include "teller/cert_zip.h"

#include <minizip/unzip.h>
#include <unicode/unistr.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>

#include "common/log.h"
#include "common/utf8.h"
#include "teller/credentials.h"

namespace wexo::teller {
namespace {

// Caps the memory one entry can take, whatever size its header claims.
constexpr std::size_t kMaxEntryBytes = 65536;

std::string lower(const std::string& name) {
  std::string out;
  icu::UnicodeString::fromUTF8(name).toLower().toUTF8String(out);
  return out;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

enum class Role { None, Certificate, Key };

// Tests the end of the whole stored path, so "certs/client_key.pem" is a key. Both certificate
// endings are needed, since "certificate.pem" does not end with "cert.pem".
Role role_of(const std::string& lowered) {
  if (ends_with(lowered, "certificate.pem") || ends_with(lowered, "cert.pem")) return Role::Certificate;
  if (ends_with(lowered, "private_key.pem") || ends_with(lowered, "key.pem")) return Role::Key;
  return Role::None;
}

bool suspicious(const std::string& name) {
  return name.find("..") != std::string::npos || name.starts_with('/') || name.starts_with('\\');
}

Result<std::string> read_current_entry(unzFile zip) {
  if (const int rc = unzOpenCurrentFile(zip); rc != UNZ_OK) return fail("cannot open entry (error " + std::to_string(rc) + ")");
  std::string bytes(kMaxEntryBytes, '\0');
  std::size_t filled = 0;
  // One call may return fewer bytes than asked, so the loop continues from filled until 0 marks
  // the end of the entry or the buffer is full.
  while (filled < kMaxEntryBytes) {
    const int n = unzReadCurrentFile(zip, bytes.data() + filled, static_cast<unsigned>(kMaxEntryBytes - filled));
    if (n < 0) {
      unzCloseCurrentFile(zip);
      wipe_secret(bytes);
      return fail("cannot read entry (error " + std::to_string(n) + ")");
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  // Closing before the end reports a CRC error for a cut entry; the cut is wanted, so it is ignored.
  (void)unzCloseCurrentFile(zip);
  // Drops the unused zero bytes of the buffer, which would otherwise count as text.
  bytes.resize(filled);
  if (!is_valid_utf8(bytes)) {
    wipe_secret(bytes);
    return fail("stream did not contain valid UTF-8");
  }
  return bytes;
}

}  // namespace

CertificatePems::~CertificatePems() { wipe_secret(key_pem); }

Result<CertificatePems> extract_pems_from_zip(const std::filesystem::path& zip_path) {
  // unzOpen64 returns only null on failure, so this probe is what separates a file that cannot be
  // opened from one that is not a zip.
  if (std::ifstream probe(zip_path, std::ios::binary); !probe) {
    return fail("Cannot open zip file: " + std::string(std::strerror(errno)));
  }
  std::unique_ptr<void, decltype(&unzClose)> zip(unzOpen64(zip_path.c_str()), &unzClose);
  if (!zip) return fail("Invalid zip file: not a zip archive");

  std::optional<std::string> certificate;
  std::optional<std::string> key;
  for (int rc = unzGoToFirstFile(zip.get()); rc != UNZ_END_OF_LIST_OF_FILE; rc = unzGoToNextFile(zip.get())) {
    if (rc != UNZ_OK) return fail("Zip read error: entry header unreadable (error " + std::to_string(rc) + ")");
    unz_file_info64 info{};
    char name[4096];
    if (const int got = unzGetCurrentFileInfo64(zip.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0);
        got != UNZ_OK) {
      return fail("Zip read error: entry header unreadable (error " + std::to_string(got) + ")");
    }
    const std::string stored(name);
    const std::string lowered = lower(stored);
    if (lowered.empty()) continue;
    if (suspicious(lowered)) {
      log::warn("[Teller] Skipping suspicious zip entry: " + stored);
      continue;
    }
    const Role role = role_of(lowered);
    if (role == Role::None) continue;
    auto text = read_current_entry(zip.get());
    if (!text) return std::move(text).take_error();
    std::optional<std::string>& slot = role == Role::Certificate ? certificate : key;
    // A later entry with the same role replaces the earlier one, whose text is wiped first because
    // it may be a key.
    if (slot) wipe_secret(*slot);
    slot = std::move(*text);
  }
  if (!certificate) return fail("cert.pem not found in zip. Expected cert.pem or certificate.pem.");
  if (!key) return fail("key.pem not found in zip. Expected key.pem or private_key.pem.");
  CertificatePems pems;
  pems.certificate_pem = std::move(*certificate);
  pems.key_pem = std::move(*key);
  return pems;
}

}  // namespace wexo::teller
