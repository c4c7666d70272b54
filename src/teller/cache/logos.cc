#include "teller/cache/logos.h"

#include <optional>
#include <string>
#include <utility>

#include "teller/cache/connection.h"

namespace wexo::teller::cache {
namespace {

constexpr const char* kCacheLogo =
    "INSERT INTO merchant_logos (domain, logo_data, content_type, not_found) VALUES (?1, ?2, ?3, 0) "
    "ON CONFLICT(domain) DO UPDATE SET logo_data = excluded.logo_data, content_type = excluded.content_type, "
    "not_found = 0, fetched_at = datetime('now')";

constexpr const char* kCacheNotFound =
    "INSERT INTO merchant_logos (domain, not_found) VALUES (?1, 1) "
    "ON CONFLICT(domain) DO UPDATE SET not_found = 1, fetched_at = datetime('now')";

constexpr const char* kCountDomain = "SELECT COUNT(*) FROM merchant_logos WHERE domain = ?1";

constexpr const char* kSelectLogo =
    "SELECT logo_data, content_type FROM merchant_logos WHERE domain = ?1 AND not_found = 0 AND logo_data IS NOT NULL";

// Binds `bytes` as a blob; an empty image stays an (empty) blob, not NULL.
bool bind_bytes(Statement& stmt, int index, std::string_view bytes) {
  const int rc = bytes.empty() ? sqlite3_bind_zeroblob(stmt.get(), index, 0)
                               : sqlite3_bind_blob64(stmt.get(), index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
  return rc == SQLITE_OK;
}

// The column's bytes, whatever its storage class.
std::string blob_column(sqlite3_stmt* stmt, int column) {
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, column));
  const int size = sqlite3_column_bytes(stmt, column);
  return bytes ? std::string(bytes, static_cast<std::size_t>(size)) : std::string();
}

// The domain's statement, prepared and bound as ?1, or nothing.
std::optional<Statement> prepare_for_domain(Connection& conn, const char* sql, std::string_view domain) {
  auto stmt = conn.prepare(sql);
  if (!stmt || !stmt->bind_text(1, domain)) return std::nullopt;
  return std::move(stmt).value();
}

}  // namespace

// The writers drop their errors on purpose (see the header).

void cache_logo(std::string_view domain, std::string_view bytes, std::string_view content_type) {
  auto conn = db();
  if (!conn) return;
  auto stmt = prepare_for_domain(**conn, kCacheLogo, domain);
  if (!stmt || !bind_bytes(*stmt, 2, bytes) || !stmt->bind_text(3, content_type)) return;
  (void)stmt->run();
}

void cache_logo_not_found(std::string_view domain) {
  auto conn = db();
  if (!conn) return;
  if (auto stmt = prepare_for_domain(**conn, kCacheNotFound, domain)) (void)stmt->run();
}

bool is_logo_cached(std::string_view domain) {
  auto conn = db();
  if (!conn) return false;
  auto stmt = prepare_for_domain(**conn, kCountDomain, domain);
  if (!stmt || stmt->step() != SQLITE_ROW) return false;
  return RowReader(stmt->get()).integer_or_none(0).value_or(0) > 0;
}

std::optional<CachedLogo> get_cached_logo(std::string_view domain) {
  auto conn = db();
  if (!conn) return std::nullopt;
  auto stmt = prepare_for_domain(**conn, kSelectLogo, domain);
  if (!stmt || stmt->step() != SQLITE_ROW) return std::nullopt;
  RowReader row(stmt->get());
  CachedLogo logo{blob_column(stmt->get(), 0), row.text(1)};
  if (!row.finish(0).ok()) return std::nullopt;
  return logo;
}

}  // namespace wexo::teller::cache
