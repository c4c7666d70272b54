/*
 * Serves the page's files from Brotli streams held in memory. serve_asset turns the request path
 * into candidate keys, looks them up in the sorted AssetTable, and sends the stream as stored or
 * decompressed, depending on Accept-Encoding. The table owns neither its index nor its blob, so
 * both must outlive it and the views it hands out. Because "/index.html" is the last candidate, an
 * unknown path gets that page with status 200, and 404 remains for a table without a usable one.
 */
#include "host/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <memory>

#include "common/percent_encoding.h"
#include "common/text.h"
#include "common/utf8.h"
#include "host/routes.h"

extern "C" {
// The stored streams, placed by assets_blob.S.
extern const char wexo_assets_blob[];
extern const char wexo_assets_blob_end[];
}

namespace wexo::host {
namespace {

// True when Accept-Encoding lists "br" with a quality above zero.
bool accepts_brotli(const HttpRequest& request) {
  const auto header = request.find(http::field::accept_encoding);
  if (header == request.end()) return false;
  std::string_view value = header->value();
  // Takes one comma-separated item per round, and the first "br" decides. "gzip, br;q=0.5" gives
  // true in the second round, "br;q=0" gives false, and "*" does not count as "br".
  for (;;) {
    const auto comma = value.find(',');
    const std::string_view item = value.substr(0, comma);
    const auto semicolon = item.find(';');
    if (trim_http_space(item.substr(0, semicolon)) == "br") {
      if (semicolon == std::string_view::npos) return true;
      const std::string_view parameter = trim_http_space(item.substr(semicolon + 1));
      if (!parameter.starts_with("q=")) return true;
      // strtod gives 0 for text that is not a number, so "br;q=x" counts as a refusal. The copy
      // supplies the terminating null that strtod needs.
      return std::strtod(std::string(parameter.substr(2)).c_str(), nullptr) > 0;
    }
    if (comma == std::string_view::npos) return false;
    value.remove_prefix(comma + 1);
  }
}

}  // namespace

AssetTable::AssetTable(std::span<const AssetEntry> entries, std::string_view blob) : entries_(entries), blob_(blob) {}

const AssetTable& AssetTable::embedded() {
  // Built on the first call and shared from then on. The blob's length is the distance between the
  // two linker symbols.
  static const AssetTable table(
      {generated::kAssetEntries, generated::kAssetEntryCount},
      std::string_view(wexo_assets_blob, static_cast<std::size_t>(wexo_assets_blob_end - wexo_assets_blob)));
  return table;
}

std::optional<std::string_view> AssetTable::stored(std::string_view path) const {
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), path,
                                   [](const AssetEntry& e, std::string_view p) { return e.path < p; });
  // lower_bound gives the first entry not less than the path, which may be a different file, so
  // equality is still tested.
  if (it == entries_.end() || it->path != path) return std::nullopt;
  // The size is compared with what remains after the offset, because offset + size could wrap
  // around. In a blob of 100 bytes, offset 90 with size 20 is refused, as only 10 bytes remain.
  if (it->offset > blob_.size() || it->size > blob_.size() - it->offset) return std::nullopt;
  return blob_.substr(it->offset, it->size);
}

std::optional<std::string> AssetTable::get(std::string_view path) const {
  const auto stream = stored(path);
  if (!stream) return std::nullopt;
  return brotli_decompress(*stream);
}

std::optional<std::string> brotli_decompress(std::string_view stream) {
  using Decoder = std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)>;
  Decoder decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;
  std::string out;
  out.reserve(stream.size() * 4);
  const auto* next_in = reinterpret_cast<const uint8_t*>(stream.data());
  std::size_t available_in = stream.size();
  std::array<uint8_t, 4096> buffer;
  for (;;) {
    uint8_t* next_out = buffer.data();
    std::size_t available_out = buffer.size();
    // The decoder advances next_in and available_in itself, so they carry over between rounds,
    // while the output buffer starts empty each time. The loop goes round again only when the
    // decoder needs more room for output.
    const BrotliDecoderResult result =
        BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
    // Bytes left over after the end of the stream make the whole input invalid.
    if (result == BROTLI_DECODER_RESULT_SUCCESS) return available_in == 0 ? std::optional(out) : std::nullopt;
    // The whole stream was given at once, so a request for more input means that it is cut short.
    if (result == BROTLI_DECODER_RESULT_ERROR || result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) {
      return std::nullopt;
    }
  }
}

// "/docs/" gives "/docs", "/docs.html", "/docs/index.html" and "/index.html"; "/" is empty once
// trimmed and starts from "/index.html". The slash is removed before decoding, so a final "%2F"
// stays part of the name.
std::array<std::string, 4> asset_candidates(std::string_view request_path) {
  std::string_view path = request_path;
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = to_valid_utf8(percent_decode(path));
  std::string key;
  if (decoded.empty()) {
    key = "/index.html";
  } else {
    key = "/" + (decoded.starts_with('/') ? decoded.substr(1) : decoded);
  }
  return {key, key + ".html", key + "/index.html", "/index.html"};
}

std::string_view content_type_for(std::string_view path) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".webp", "image/webp"},
      {".png", "image/png"},
      {".jpeg", "image/jpeg"},
      {".jpg", "image/jpeg"},
      {".gif", "image/gif"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain; charset=utf-8"},
  };
  // The comparison is case-sensitive, so "x.PNG" falls through to the general binary type.
  for (const auto& [extension, type] : kTypes) {
    if (path.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

HttpResponse serve_asset(const AssetTable& table, const HttpRequest& request) {
  const std::string_view target = request.target();
  const bool brotli = accepts_brotli(request);
  for (const std::string& candidate : asset_candidates(target.substr(0, target.find('?')))) {
    const auto stream = table.stored(candidate);
    if (!stream) continue;
    std::string body;
    if (brotli) {
      body = std::string(*stream);
    } else if (auto contents = brotli_decompress(*stream)) {
      body = std::move(*contents);
    } else {
      continue;  // an undecodable stream counts as missing
    }
    HttpResponse response(http::status::ok, request.version());
    // The type follows the file that was found, not the request: "/docs" answered by "/docs.html"
    // is sent as HTML.
    response.set(http::field::content_type, content_type_for(candidate));
    response.set("X-Content-Type-Options", "nosniff");
    // Set on both forms, since a cache could otherwise give the Brotli body to a client that
    // cannot read it.
    response.set(http::field::vary, "Accept-Encoding");
    if (brotli) response.set(http::field::content_encoding, "br");
    if (candidate.ends_with(".html")) response.set(http::field::cache_control, "no-cache");
    response.keep_alive(request.keep_alive());
    response.body() = std::move(body);
    response.prepare_payload();
    // Cleared only after prepare_payload() has set Content-Length from the full body, so a HEAD
    // answer announces the length that GET would send.
    if (request.method() == http::verb::head) response.body().clear();
    return response;
  }
  return make_response(request, http::status::not_found, "text/plain; charset=utf-8", "Not found\n");
}

}  // namespace wexo::host
