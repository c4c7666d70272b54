/*
 * Hands the export scope to the CSV exporter and returns its result unchanged.
 */
#include "commands/teller/exports.h"

#include "teller/exports/export_csv.h"

namespace wexo::commands::teller {

Result<json> transactions_export_csv(const host::Call& call) {
  return wexo::teller::exports::export_csv(call.value("scope_json"));
}

}  // namespace wexo::commands::teller
