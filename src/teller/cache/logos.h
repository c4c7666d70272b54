// The merchant logo cache (`merchant_logos`): per domain either the image
// bytes with their media type, a not-found mark, or a passing mark for a
// service that failed (column `not_found` 0, 1 or 2), so that each domain
// is fetched from the logo service at most once, or once an hour while the
// service fails. Nothing else expires a row, and the table survives the
// wipe of user data.
//
// Domains are compared exactly (the caller trims and lower-cases them).
// The writers drop every database error without a trace: the logo is then
// simply fetched again next time. The readers turn every error into their
// negative answer. Each operation is one statement under the store's lock.
// Thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wexo::teller::cache {

struct CachedLogo {
  std::string bytes;  // the image, as fetched
  std::string content_type;
};

// Stores the domain's image and media type and clears a not-found mark;
// `fetched_at` becomes the database's current time.
void cache_logo(std::string_view domain, std::string_view bytes, std::string_view content_type);

// Marks the domain not found. A domain that holds an image keeps its bytes
// and media type, hidden from get_cached_logo until cache_logo stores one
// again.
void cache_logo_not_found(std::string_view domain);

// Marks the domain for an hour: it is not asked again until then. Like
// cache_logo_not_found, a stored image stays hidden.
void cache_logo_retry_later(std::string_view domain);

// True when the domain has a row: an image, a not-found mark, or a passing
// mark set less than an hour ago.
bool is_logo_cached(std::string_view domain);

// The domain's image when it has one and no not-found mark.
std::optional<CachedLogo> get_cached_logo(std::string_view domain);

}  // namespace wexo::teller::cache
