// The user's own files and exports: "USER.md" and "memory.md" in the data
// directory, the log folder's path, and the page's exports.
//
// The two user files hold exactly the text the page last sent and are
// replaced through a temporary file and a rename. An export writes only to a
// path that a save dialog answered during this run; any other path is
// refused before anything is written. Exports are written in place (the
// user's file keeps its identity); parent folders are never created.
#pragma once

#include "host/call.h"

namespace wexo::commands::user_files {

// Writes `content` to the file of `file_type` ("user" and "myinfo":
// "USER.md", "memory": "memory.md"; case matters) and answers its path.
// Rejects with "Unknown file type: " and the type, or the bare I/O error.
Result<json> save_user_file(const host::Call&);

// Whether "memory.md" and "USER.md" exist (symbolic links followed).
Result<json> check_user_files(const host::Call&);

// The path of the folder "logs" in the data directory, and (shown_path) the
// same with the home folder as "~"; creates nothing.
Result<json> get_log_dir(const host::Call&);

// Writes `content` to `path`; answers the path, the path as shown to a person
// (home as "~") and "saved". Rejects with "Failed to write file: " and the
// reason.
Result<json> export_file(const host::Call&);

// Writes the bytes of the strict standard Base64 `data_base64` to `path`.
// Rejects with "Invalid base64: " and the decoder's message, or as
// export_file.
Result<json> export_file_binary(const host::Call&);

namespace arg = host::arg;

inline constexpr host::CommandSpec kCommands[] = {
    {"save_user_file", {arg::text("file_type"), arg::text("content")}, save_user_file},
    {"check_user_files", {}, check_user_files},
    {"get_log_dir", {}, get_log_dir},
    {"export_file", {arg::text("path"), arg::text("content")}, export_file},
    {"export_file_binary", {arg::text("path"), arg::text("data_base64")}, export_file_binary},
};

}  // namespace wexo::commands::user_files
