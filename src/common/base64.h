// Standard Base64 (RFC 4648, alphabet A-Z a-z 0-9 + /, "=" padding).
#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace wexo::base64 {

// The padded encoding of `bytes`, without line breaks.
std::string encode(std::string_view bytes);

// The bytes that `text` encodes, under the strict rules: only the alphabet,
// "=" pad characters exactly where the last group of four needs them, no line
// breaks or spaces, and zero in the unused low bits of the last symbol. Fails
// with one of the decoder's messages:
//   "Invalid symbol B, offset N."       a byte outside the alphabet, or a "="
//                                       that is followed by something else
//   "Invalid input length: N"           N symbols, which leave a group of one
//   "Invalid padding"                   missing, surplus or misplaced "="
//   "Invalid last symbol B, offset N."  the last symbol carries non-zero unused bits
// where B is the byte's value in decimal and N counts from 0.
Result<std::string> decode(std::string_view text);

}  // namespace wexo::base64
