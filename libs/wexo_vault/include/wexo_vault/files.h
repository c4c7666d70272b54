// Files that must survive a crash whole: the vault, its backup, and the
// application's other private files. Errors carry the operating system's
// message alone (for example "No such file or directory"). Thread-safe.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "wexo_vault/status.h"

namespace wexo_vault {

// Reads the whole file at `path` into *contents.
Status read_file(const std::filesystem::path& path, std::string* contents);

// Replaces the file at `path` with `contents` so that a crash at any moment
// leaves either the old file or the new one, never a torn one: the bytes go
// to a temporary file (mode 0600) in the same folder, are flushed to disk,
// and the temporary file is renamed over `path`. The folder must exist. On
// failure `path` is unchanged and the temporary file is removed.
Status write_file_durably(const std::filesystem::path& path, std::string_view contents);

// Replaces the whole content of the file at `path` in place, creating it
// (mode 0666 less the process's mask) when it does not exist; the file keeps
// its identity, owner and mode. A failure part-way can leave it empty or
// partly written: this is for files the user named, not for our own.
Status write_file_in_place(const std::filesystem::path& path, std::string_view contents);

// Creates the file `path` holding `contents` unless a file of that name
// exists: *created tells which. The file appears complete or not at all and
// is never readable by others: the bytes go to a temporary file opened with
// O_CREAT | O_EXCL and mode 0600 in the same folder, are flushed to disk, and
// the temporary file is hard-linked to `path`, which fails when the name is
// taken. Of several processes racing to create the same file exactly one
// creates it. The folder must exist.
Status create_file_once(const std::filesystem::path& path, std::string_view contents, bool* created);

// Creates `dir` with any missing parents. A folder this call creates as the
// last component gets mode 0700 (it holds private files); parents get the
// default mode, and an existing folder is left as it is.
Status create_private_directories(const std::filesystem::path& dir);

// Renames `path` to `path` followed by `suffix` (then "-1", "-2", ... when
// that name is taken) and writes the new name to *moved_to. Never replaces
// an existing file (callers serialise their own moves).
Status move_aside(const std::filesystem::path& path, std::string_view suffix, std::filesystem::path* moved_to);

}  // namespace wexo_vault
