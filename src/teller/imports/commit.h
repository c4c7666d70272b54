// The import's last step: the job's rows into the store as transactions
// with their notes and tags.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "teller/cache/imports.h"

namespace wexo::teller::imports {

// The tag names of a tags cell: the pieces between "," and ";" (the
// export joins tags with ";"), trimmed, empty ones dropped, in order.
std::vector<std::string> split_tag_names(std::string_view tags);

// Commits the job under `options` ({"account_id": text, every row's account;
// "skip_duplicates": boolean, default true}) in one store transaction:
// every complete row that is not skipped as a duplicate becomes a
// transaction "imp_<uuid>" of source "import", filed by file_row (without
// "account_id", under the imported account that its account cell names),
// with its note and tags and the classification of its file category
// (file_classification). Rows committed or skipped leave staging; a row the
// store refuses stays staged and counts as failed. The job is set
// "committed" with the stats {"committed_count", "skipped_count",
// "failed_count"}, which add up to the staged rows. Answers {"ok": true,
// "job_id"} with the same counts. One job
// commits once: a second commit at the same time waits and then finds no
// rows. Fails with "No staging rows for job " and the id, or with the
// store's text, and then nothing of the commit is stored, so it may be
// tried again. `progress` hears of the rows done.
Result<json> commit(std::string_view job_id, const json& options, const cache::ImportProgress& progress = {});

// What follows a commit that stored rows, which the commit command runs
// after its answer: the store file takes in the commit's pages from the
// write-ahead log (cache::checkpoint_after_import), and the bills calendar's
// generated events come up to the recurring charges stored, as a bank's
// refresh brings them (it reads every stored transaction). Failures are
// logged. Thread-safe.
void follow_up_import();

}  // namespace wexo::teller::imports
