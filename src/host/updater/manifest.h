// The update manifest: the JSON document at the update endpoint that names
// the newest version and, per platform, where its file is and its signature.
//
//   {"version": "1.4.0", "notes": "...", "pub_date": "2026-12-01T10:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "..."}}}
//
// "notes" and "pub_date" may be missing; `signature` is the Base64 text of a
// minisign signature file (see minisign.h).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "host/updater/version.h"

namespace wexo::host::updater {

struct PlatformArtefact {
  std::string url;
  std::string signature;  // Base64 text of a minisign signature file
};

struct UpdateManifest {
  std::string version;  // as the manifest writes it
  SemanticVersion parsed_version;
  std::string notes;                      // empty when missing
  std::optional<std::string> pub_date{};  // as the manifest writes it
  std::map<std::string, PlatformArtefact, std::less<>> platforms;
};

// Parses the manifest `body`. Fails with "invalid update manifest: " and
// what is wrong: not JSON, not an object, a member missing or of the wrong
// type ("platforms.linux-x86_64.url is not text"), or a version that is not
// a semantic version. Every platform entry is checked, not only ours.
Result<UpdateManifest> parse_manifest(std::string_view body);

}  // namespace wexo::host::updater
