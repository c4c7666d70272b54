/*
 * Passes each command to one store call and wraps the outcome in an "ok" reply or hands back the
 * store's error; the one value made here is the id of a source that came without one.
 */
#include "teller/manual_income.h"

#include <utility>

#include "common/uuid.h"
#include "teller/cache/manual_income.h"

namespace wexo::teller::manual_income {
namespace {

namespace store = ::wexo::teller::cache;

}  // namespace

Result<json> list() {
  auto sources = store::list_manual_income_sources();
  if (!sources) return std::move(sources).take_error();
  return json{{"ok", true}, {"sources", std::move(*sources)}};
}

Result<json> upsert(const json& source) {
  json stored = source;
  // The id goes into the copy, so the caller's `source` stays unchanged and learns the new id from
  // the reply.
  if (find_text(stored, "source_id").value_or("").empty()) stored["source_id"] = new_uuid_v4();
  if (Status saved = store::upsert_manual_income_source(stored); !saved) return std::move(saved).take_error();
  return json{{"ok", true}, {"source_id", stored["source_id"]}};
}

Result<json> delete_source(std::string_view source_id) {
  if (Status deleted = store::delete_manual_income_source(source_id); !deleted) {
    return std::move(deleted).take_error();
  }
  return json{{"ok", true}, {"source_id", source_id}};
}

Result<json> clear_all() {
  auto removed = store::clear_manual_income_sources();
  if (!removed) return std::move(removed).take_error();
  return json{{"ok", true}, {"removed", *removed}};
}

}  // namespace wexo::teller::manual_income
