#include "teller/imports/source_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace wexo::teller::imports {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTooLarge = "File is larger than 50 MiB";

Error read_failure(const std::string& message) { return fail("Failed to read file: " + message); }

// True when `path` is `dir` or lies below it; both already resolved.
bool lies_within(const fs::path& path, const fs::path& dir) {
  auto in_path = path.begin();
  for (const fs::path& part : dir) {
    if (part.empty()) continue;  // the empty last part of a path that ends in "/"
    if (in_path == path.end() || *in_path != part) return false;
    ++in_path;
  }
  return true;
}

}  // namespace

Result<std::string> read_import_file(const fs::path& path, const fs::path& data_dir) {
  std::error_code error;
  const fs::path resolved = fs::canonical(path, error);
  if (error) return read_failure(error.message());
  // The data directory may not exist yet; its existing part is resolved.
  const fs::path resolved_dir = fs::weakly_canonical(data_dir, error);
  if (!error && lies_within(resolved, resolved_dir)) return fail("Cannot import a file from Wexo's data directory");

  if (fs::is_directory(resolved, error)) return read_failure(std::make_error_code(std::errc::is_a_directory).message());
  std::ifstream file(resolved, std::ios::binary | std::ios::ate);
  if (!file) return read_failure(std::strerror(errno));
  const std::streamoff size = file.tellg();
  if (size < 0) return read_failure(std::strerror(errno));
  if (static_cast<std::uintmax_t>(size) > kMaxImportFileBytes) return fail(kTooLarge);
  file.seekg(0);
  // One byte beyond the size seen, so that a file that grew since is read
  // only up to the limit and still refused.
  std::string bytes(static_cast<std::size_t>(size) + 1, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (file.bad()) return read_failure(std::strerror(errno));
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  if (bytes.size() > static_cast<std::size_t>(size)) {
    // Grown: read on up to the limit.
    std::string rest(static_cast<std::size_t>(kMaxImportFileBytes) + 1 - bytes.size(), '\0');
    file.read(rest.data(), static_cast<std::streamsize>(rest.size()));
    bytes.append(rest.data(), static_cast<std::size_t>(file.gcount()));
    if (bytes.size() > kMaxImportFileBytes) return fail(kTooLarge);
  }
  return bytes;
}

}  // namespace wexo::teller::imports
