// The file that a person brings to the import: which files may be read, and
// their bytes.
//
// Thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/result.h"

namespace wexo::teller::imports {

// The largest file the import reads: 50 MiB.
inline constexpr std::uintmax_t kMaxImportFileBytes = std::uintmax_t{50} << 20;

// The bytes of the file at `path`, read through its canonical path (every
// symbolic link followed). Refuses a file that lies inside `data_dir` (the
// same resolution applied to it) with "Cannot import a file from Wexo's
// data directory" and one of more than kMaxImportFileBytes with "File is
// larger than 50 MiB"; fails with "Failed to read file: " and the system's
// message when the path cannot be resolved or read.
Result<std::string> read_import_file(const std::filesystem::path& path, const std::filesystem::path& data_dir);

}  // namespace wexo::teller::imports
