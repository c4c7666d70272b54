#include "commands/teller/imports.h"

#include "commands/teller/object_argument.h"
#include "config/data_dir.h"
#include "host/app_handle.h"
#include "host/dialog_grants.h"
#include "teller/imports/commit.h"
#include "teller/imports/mapping.h"
#include "teller/imports/preview.h"
#include "teller/imports/validation.h"

namespace wexo::commands::teller {

namespace imports = wexo::teller::imports;

namespace {

// Tells the page how far a long step is: "import_progress" events of
// {"step", "done", "total"}. A lost event only leaves the page's count
// behind, so its failure is ignored.
wexo::teller::cache::ImportProgress progress_events(const host::Call& call, const char* step) {
  return [emit = call.app().emitter(), step](std::int64_t done, std::int64_t total) {
    (void)emit("import_progress", json{{"step", step}, {"done", done}, {"total", total}});
  };
}

}  // namespace

Result<json> transactions_import_preview(const host::Call& call) {
  // Only a file the person chose, as for the page's own file reading.
  const std::string path = call.text("file_path");
  if (!call.app().dialog_grants().may_read(path)) return fail(host::read_not_granted(path));
  return imports::preview(path, call.text("source_type"), config::data_dir(), progress_events(call, "preview"));
}

Result<json> transactions_import_map(const host::Call& call) {
  auto mapping = object_argument(call, "transactions_import_map", "mapping_json");
  if (!mapping) return std::move(mapping).take_error();
  return imports::apply_mapping(call.text("job_id"), **mapping, progress_events(call, "map"));
}

Result<json> transactions_import_validate(const host::Call& call) { return imports::validate(call.text("job_id")); }

Result<json> transactions_import_commit(const host::Call& call) {
  auto options = object_argument(call, "transactions_import_commit", "options_json");
  if (!options) return std::move(options).take_error();
  auto committed = imports::commit(call.text("job_id"), **options, progress_events(call, "commit"));
  // The store file and the bills calendar follow the rows just stored
  // without holding up the answer.
  if (committed && committed->value("committed_count", 0) > 0) {
    call.app().runtime().spawn(imports::follow_up_import);
  }
  return committed;
}

}  // namespace wexo::commands::teller
