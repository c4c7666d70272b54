/*
 * Keeps one row per domain with the outcome of its last logo fetch. Three upserts record an image,
 * a lasting miss or a passing one, and two readers interpret the mark: one tells whether a fetch
 * can be skipped, the other hands out the image.
 */
#include "teller/cache/logos.h"

#include <optional>
#include <string>
#include <utility>

#include "teller/cache/statements.h"

namespace wexo::teller::cache {
namespace {

constexpr const char* kCacheLogo =
    "INSERT INTO merchant_logos (domain, logo_data, content_type, not_found) VALUES (?1, ?2, ?3, 0) "
    "ON CONFLICT(domain) DO UPDATE SET logo_data = excluded.logo_data, content_type = excluded.content_type, "
    "not_found = 0, fetched_at = datetime('now')";

// The update leaves the image columns alone, so only the mark hides a stored image.
constexpr const char* kCacheNotFound =
    "INSERT INTO merchant_logos (domain, not_found) VALUES (?1, 1) "
    "ON CONFLICT(domain) DO UPDATE SET not_found = 1, fetched_at = datetime('now')";

// not_found 2 is a passing mark: it counts for an hour after it was set.
constexpr const char* kCacheRetryLater =
    "INSERT INTO merchant_logos (domain, not_found) VALUES (?1, 2) "
    "ON CONFLICT(domain) DO UPDATE SET not_found = 2, fetched_at = datetime('now')";

// A mark of 2 set 59 minutes ago still counts, one set 61 minutes ago does not; marks 0 and 1
// count at any age.
constexpr const char* kCountDomain =
    "SELECT COUNT(*) FROM merchant_logos WHERE domain = ?1 "
    "AND (not_found <> 2 OR fetched_at > datetime('now', '-1 hour'))";

// The NULL test keeps a row without image data from being answered as an empty logo.
constexpr const char* kSelectLogo =
    "SELECT logo_data, content_type FROM merchant_logos WHERE domain = ?1 AND not_found = 0 AND logo_data IS NOT NULL";

}  // namespace

// The writers drop their errors on purpose (see the header).

void cache_logo(std::string_view domain, std::string_view bytes, std::string_view content_type) {
  (void)db_execute("", kCacheLogo, {domain, Parameter::blob(bytes), content_type});
}

void cache_logo_not_found(std::string_view domain) { (void)db_execute("", kCacheNotFound, {domain}); }

void cache_logo_retry_later(std::string_view domain) { (void)db_execute("", kCacheRetryLater, {domain}); }

bool is_logo_cached(std::string_view domain) {
  auto conn = db();
  if (!conn) return false;
  // An unreadable count becomes 0, so the domain is treated as not cached.
  return integer_or_zero(**conn, kCountDomain, {domain}) > 0;
}

std::optional<CachedLogo> get_cached_logo(std::string_view domain) {
  // The image is read as bytes whatever its storage class.
  return db_read_first(kSelectLogo, {domain}, [](RowReader& row) {
    CachedLogo logo{row.blob(0), row.text(1)};
    return row.finish(std::move(logo));
  });
}

}  // namespace wexo::teller::cache
