// The import's last step: the job's rows into the store as transactions
// with their notes and tags.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace wexo::teller::imports {

// The tag names of a tags cell: the pieces between "," and ";" (the
// export joins tags with ";"), trimmed, empty ones dropped, in order.
std::vector<std::string> split_tag_names(std::string_view tags);

// Commits the job under `options` ({"account_id": text, every row's account;
// "skip_duplicates": boolean, default true}): every complete row that is
// not skipped as a duplicate becomes a transaction "imp_<uuid>" of source
// "import", all in one store call, filed by file_row (without "account_id",
// under the imported account that its account cell names), then gets its
// note and tags and the classification of its file category
// (file_classification), all failures there ignored. A commit that stored
// rows then refreshes the bills calendar's generated events (a failure is
// logged). Rows committed or skipped leave staging; a row the
// store fails to write stays staged and counts as failed. The job is set
// "committed" with the stats {"committed_count", "skipped_count",
// "failed_count"}, which add up to the staged rows. Answers {"ok": true,
// "job_id"} with the same counts. Fails with "No staging rows for job " and
// the id, or with the store's text (the transactions written stay).
Result<json> commit(std::string_view job_id, const json& options);

}  // namespace wexo::teller::imports
