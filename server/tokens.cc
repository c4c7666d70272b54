/*
 * Makes random tokens and digests them without a salt, so equal tokens give equal digests.
 */
#include "server/tokens.h"

#include "common/hex.h"

namespace wexo::server {

std::optional<std::string> new_token() { return random_hex(32); }

std::string token_digest(std::string_view token) { return sha256_hex(token); }

}  // namespace wexo::server
