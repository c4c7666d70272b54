// This desktop's identity towards the phone app: a stable device id kept in
// "device_id.json" and a device name from the environment.
//
//   "device_id.json"  {\n  "device_id": "<uuid>"\n}   (no line feed at the end)
//
// The file is written once, when no usable one exists, and never removed:
// sign-out and the per-user wipe leave it in place.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace wexo::cloud::mobile_relay {

inline constexpr std::string_view kDeviceIdFile = "device_id.json";
inline constexpr std::string_view kDefaultDeviceName = "Wexo Desktop";

// The "device_id" text of a DeviceFile's JSON, or nothing when the text is
// not a JSON object with a text member "device_id" (other members ignored).
std::optional<std::string> parse_device_file(std::string_view text);

// The DeviceFile's text for `device_id`, pretty with two-space indentation.
std::string device_file_text(std::string_view device_id);

// The id stored in `file` (the data directory's "device_id.json" by
// default); when that file is missing or unusable, a fresh version-4 UUID
// written there (replacing the old file; a failed write is ignored, so the
// next call makes yet another id). Thread-safe only against callers that do
// not write the same file at once (the relay reads it once per start).
std::string get_device_id(const std::optional<std::filesystem::path>& file = std::nullopt);

// COMPUTERNAME, else HOSTNAME, else "Wexo Desktop"; a variable that is unset
// or not valid UTF-8 is skipped, one that is set but empty gives "".
std::string get_device_name();

}  // namespace wexo::cloud::mobile_relay
