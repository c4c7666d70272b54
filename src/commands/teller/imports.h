// The commands of the CSV import, one per step: preview, map, validate and
// commit.
#pragma once

#include "host/call.h"

namespace wexo::commands::teller {

// Previews "file_path" (a file that an open dialog or the page's upload
// answered during this run, not inside the data directory) for the source
// type "source_type"; answers the preview object. Preview, map and commit
// send "import_progress" events ({"step", "done", "total"}) as they go.
Result<json> transactions_import_preview(const host::Call& call);

// Maps job "job_id" under "mapping_json" (a JSON object of column numbers);
// answers the mapping summary.
Result<json> transactions_import_map(const host::Call& call);

// Answers the validation summary of job "job_id"; changes nothing.
Result<json> transactions_import_validate(const host::Call& call);

// Commits job "job_id" under "options_json" (a JSON object); answers the
// commit summary. When it stored rows, the bills calendar is refreshed on a
// task of its own after the answer.
Result<json> transactions_import_commit(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kImportCommands[] = {
    {"transactions_import_preview", {arg::text("file_path"), arg::text("source_type")},
     transactions_import_preview},
    {"transactions_import_map", {arg::text("job_id"), arg::value("mapping_json")}, transactions_import_map},
    {"transactions_import_validate", {arg::text("job_id")}, transactions_import_validate},
    {"transactions_import_commit", {arg::text("job_id"), arg::value("options_json")}, transactions_import_commit},
};

}  // namespace wexo::commands::teller
