// Downloading, verifying and installing an update that the check found.
#pragma once

#include <filesystem>
#include <string_view>

#include "common/result.h"
#include "host/updater/check.h"

namespace wexo::host::updater {

// Downloads `update.url` (see fetch.h for the address rule), verifies its
// minisign signature `update.signature` against `public_key` (the Base64
// text of a minisign public key file), and only then replaces `target` with
// it (install.h). Nothing is written when the download fails or ends early,
// the update is unsigned, or its signature is malformed, made with another
// key or does not verify over the file and its trusted comment; each fails
// with its own text ("update download failed: ...", "the update is not
// signed", "the update's signature does not verify", ...). Blocks.
Status download_and_install(const AvailableUpdate& update, std::string_view public_key,
                            const std::filesystem::path& target);

}  // namespace wexo::host::updater
