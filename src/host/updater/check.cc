/*
 * Decides whether the update endpoint offers something newer than the installed version. The
 * installed version is parsed before the fetch, so a bad one costs no network wait. Failures come
 * back as errors, while "nothing to install" is a success that holds nullopt, and callers must
 * tell the two apart.
 */
#include "host/updater/check.h"

#include <chrono>

#include "host/updater/fetch.h"
#include "host/updater/manifest.h"
#include "host/updater/version.h"

namespace wexo::host::updater {
namespace {

constexpr std::chrono::seconds kCheckTimeout{30};
constexpr std::string_view kCheckFailed = "update check failed";

}  // namespace

std::string_view this_platform() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#else
#error "no update platform key for this architecture"
#endif
}

Result<std::optional<AvailableUpdate>> check_for_update(std::string_view endpoint, std::string_view installed_version,
                                                        std::string_view platform) {
  if (endpoint.empty()) return fail(std::string(kCheckFailed) + ": the setting updater.endpoint is not set");
  Result<SemanticVersion> installed = parse_version(installed_version);
  if (!installed) return fail(std::string(kCheckFailed) + ": the installed version " + installed.error());
  Result<std::string> body = fetch(endpoint, kCheckTimeout, kCheckFailed);
  if (!body) return std::move(body).take_error();
  Result<UpdateManifest> manifest = parse_manifest(*body);
  if (!manifest) return std::move(manifest).take_error();

  // An equal version counts as no update: installed 1.2.0 against a manifest's 1.2.0 compares as 0
  // and gives nullopt.
  if (compare_versions(manifest->parsed_version, *installed) <= 0) return std::optional<AvailableUpdate>();
  const auto artefact = manifest->platforms.find(platform);
  // A newer release without a file for this platform is not an error either.
  if (artefact == manifest->platforms.end()) return std::optional<AvailableUpdate>();
  // The manifest is local and not used again, so its texts can be moved out.
  return std::optional<AvailableUpdate>(AvailableUpdate{
      .version = std::move(manifest->version),
      .current_version = std::string(installed_version),
      .date = std::move(manifest->pub_date),
      .body = std::move(manifest->notes),
      .url = artefact->second.url,
      .signature = artefact->second.signature,
  });
}

}  // namespace wexo::host::updater
