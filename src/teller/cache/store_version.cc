#include "teller/cache/store_version.h"

#include <utility>

#include "teller/cache/connection.h"

namespace wexo::teller::cache {
namespace {

Result<std::int64_t> pragma_integer(Connection& conn, const char* sql) {
  auto stmt = conn.prepare(sql);
  if (!stmt) return std::move(stmt).take_error();
  if (stmt->step() != SQLITE_ROW) return fail(stmt->error());
  return sqlite3_column_int64(stmt->get(), 0);
}

}  // namespace

Result<StoreVersion> read_store_version() {
  auto conn = db();
  if (!conn) return std::move(conn).take_error();
  StoreVersion version;
  version.own_changes = sqlite3_total_changes64((*conn)->raw());
  auto data = pragma_integer(**conn, "PRAGMA data_version");
  if (!data) return std::move(data).take_error();
  version.data_version = *data;
  auto schema = pragma_integer(**conn, "PRAGMA schema_version");
  if (!schema) return std::move(schema).take_error();
  version.schema_version = *schema;
  return version;
}

}  // namespace wexo::teller::cache
