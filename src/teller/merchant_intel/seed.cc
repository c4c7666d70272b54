/*
 * Turns the embedded blob back into the seed's JSON text by undoing the packing in reverse: the
 * exclusive-or first, then the inflation, and a UTF-8 check at the end.
 */
#include "teller/merchant_intel/seed.h"

#include <zlib.h>

#include <array>
#include <optional>

#include "common/utf8.h"
#include "teller/merchant_intel/seed_codec.h"

namespace wexo::teller::merchant_intel {
namespace {

// Inflates a raw DEFLATE stream; none when it is not one, is cut short or
// is followed by other bytes.
std::optional<std::string> inflate_raw(const std::string& compressed) {
  z_stream stream{};
  // Negative window bits make zlib expect a raw stream, with no header and no checksum.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return std::nullopt;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  std::string out;
  std::array<char, 64 * 1024> chunk;
  int rc = Z_OK;
  // inflate returns Z_OK while it makes progress. Input that ends early gives Z_BUF_ERROR once no
  // progress is possible, so a truncated stream ends the loop too.
  while (rc == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
    stream.avail_out = static_cast<uInt>(chunk.size());
    rc = inflate(&stream, Z_NO_FLUSH);
    out.append(chunk.data(), chunk.size() - stream.avail_out);
  }
  const bool whole = rc == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  if (!whole) return std::nullopt;
  return out;
}

}  // namespace

Result<std::string> deobfuscate_seed() {
  std::string bytes(reinterpret_cast<const char*>(kEmbeddedSeedBlob), kEmbeddedSeedBlobSize);
  mix_with_seed_key(bytes);
  std::optional<std::string> text = inflate_raw(bytes);
  if (!text || !is_valid_utf8(*text)) return fail("failed to decompress merchant seed");
  return std::move(*text);
}

}  // namespace wexo::teller::merchant_intel
