// Percent-encoding of URL parts ("%20" and friends).
#pragma once

#include <string>
#include <string_view>

namespace wexo {

// Replaces each "%XY" (two hex digits) by its byte; a "%" not followed by
// two hex digits stays as it is. The result may be any bytes.
std::string percent_decode(std::string_view text);

// `text` with every byte outside A-Z a-z 0-9 - . _ ~ written as %XX, so that
// it can stand as one path segment or one query value.
std::string percent_encode(std::string_view text);

// percent_encode for one path segment: the same, except that a segment of
// "." or ".." has its dots written as %2E, so that no client or server that
// resolves dot segments can take it for "this folder" or "the folder above".
std::string percent_encode_segment(std::string_view text);

}  // namespace wexo
