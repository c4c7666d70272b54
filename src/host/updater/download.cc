#include "host/updater/download.h"

#include <chrono>

#include "host/updater/fetch.h"
#include "host/updater/install.h"
#include "host/updater/minisign.h"

namespace wexo::host::updater {
namespace {

// The whole program over a slow line; a stalled server must not hold a
// worker for ever.
constexpr std::chrono::minutes kDownloadTimeout{10};

}  // namespace

Status download_and_install(const AvailableUpdate& update, std::string_view public_key,
                            const std::filesystem::path& target) {
  // The key and the signature are read before anything is downloaded, so a
  // build without a usable key or an unsigned update costs no download.
  Result<MinisignPublicKey> key = parse_public_key(public_key);
  if (!key) return std::move(key).take_error();
  Result<MinisignSignature> signature = parse_signature(update.signature);
  if (!signature) return std::move(signature).take_error();

  Result<std::string> file = fetch(update.url, kDownloadTimeout, "update download failed");
  if (!file) return std::move(file).take_error();
  if (Status verified = verify_signature(*file, *signature, *key); !verified) return verified;
  return replace_executable(target, *file);
}

}  // namespace wexo::host::updater
