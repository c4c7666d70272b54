#include "commands/teller/imports.h"

#include "commands/teller/object_argument.h"
#include "config/data_dir.h"
#include "teller/imports/commit.h"
#include "teller/imports/mapping.h"
#include "teller/imports/preview.h"
#include "teller/imports/validation.h"

namespace wexo::commands::teller {

namespace imports = wexo::teller::imports;

Result<json> transactions_import_preview(const host::Call& call) {
  return imports::preview(call.text("file_path"), call.text("source_type"), config::data_dir());
}

Result<json> transactions_import_map(const host::Call& call) {
  auto mapping = object_argument(call, "transactions_import_map", "mapping_json");
  if (!mapping) return std::move(mapping).take_error();
  return imports::apply_mapping(call.text("job_id"), **mapping);
}

Result<json> transactions_import_validate(const host::Call& call) { return imports::validate(call.text("job_id")); }

Result<json> transactions_import_commit(const host::Call& call) {
  auto options = object_argument(call, "transactions_import_commit", "options_json");
  if (!options) return std::move(options).take_error();
  return imports::commit(call.text("job_id"), **options);
}

}  // namespace wexo::commands::teller
