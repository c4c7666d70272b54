// The page's files, compiled into the program.
//
// Every file of the page's build output is stored as one Brotli stream in a
// blob linked into the executable; files with identical contents share a
// stream. A sorted index maps each path ("/index.html", "/images/x.png") to
// its stream. Nothing is read from disk at run time. Read-only; any number of
// requests may read the table at once.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/request_guard.h"

namespace wexo::host {

struct AssetEntry {
  const char* path;  // with a leading "/"
  std::size_t offset;
  std::size_t size;
};

namespace generated {
extern const AssetEntry kAssetEntries[];  // sorted by path
extern const std::size_t kAssetEntryCount;
}  // namespace generated

class AssetTable {
 public:
  // `entries` sorted by path; each names a stream inside `blob`.
  AssetTable(std::span<const AssetEntry> entries, std::string_view blob);

  // The table linked into this program (empty when built without the page).
  static const AssetTable& embedded();

  std::size_t size() const { return entries_.size(); }
  std::span<const AssetEntry> entries() const { return entries_; }

  // The stored Brotli stream of exactly `path`, or nullopt.
  std::optional<std::string_view> stored(std::string_view path) const;

  // The decompressed contents of exactly `path`; nullopt when no file has
  // that path or its stream does not decompress.
  std::optional<std::string> get(std::string_view path) const;

 private:
  std::span<const AssetEntry> entries_;
  std::string_view blob_;
};

// Decompresses one Brotli stream; nullopt when it is not a valid stream.
std::optional<std::string> brotli_decompress(std::string_view stream);

// The request path's candidate files, in the order they are tried: the path
// without one trailing "/" and percent-decoded (ill-formed UTF-8 replaced by
// U+FFFD), then with ".html", then with "/index.html", then "/index.html".
std::array<std::string, 4> asset_candidates(std::string_view request_path);

// The content type of a file by its extension.
std::string_view content_type_for(std::string_view path);

// Answers a page request from `table`: the first candidate that exists, with
// status 200, Brotli-encoded as stored when the client accepts "br" and
// decompressed otherwise; 404 when no candidate exists.
HttpResponse serve_asset(const AssetTable& table, const HttpRequest& request);

}  // namespace wexo::host
