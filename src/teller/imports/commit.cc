#include "teller/imports/commit.h"

#include <optional>

#include "common/text.h"
#include "common/uuid.h"
#include "teller/cache/imports.h"
#include "teller/imports/fingerprint.h"
#include "teller/imports/staged_rows.h"

namespace wexo::teller::imports {
namespace {

struct CommitOptions {
  std::string account_id = "import";
  bool skip_duplicates = true;
};

CommitOptions read_options(const json& options) {
  CommitOptions read;
  read.account_id = text_member(options, "account_id", "import");
  if (options.is_object()) {
    const auto skip = options.find("skip_duplicates");
    if (skip != options.end() && skip->is_boolean()) read.skip_duplicates = skip->get<bool>();
  }
  return read;
}

// One row on its way into the store.
using Committed = cache::ImportedTransaction;

// The transaction, note and tags that a complete row commits as; the one
// place that says which account and category an imported row gets.
Committed committed_from(cache::StagedMapped& row, const std::string& account_id) {
  Committed out;
  out.tx.id = "imp_" + new_uuid_v4();
  out.tx.account_id = account_id;
  out.tx.amount = std::move(row.amount);
  out.tx.date = std::move(row.date);
  out.tx.description = std::move(row.description);
  out.tx.category = std::move(row.category);
  out.tx.counterparty = std::move(row.counterparty);
  out.tx.tx_type = std::move(row.tx_type);
  out.tx.status = "posted";
  out.tx.source_type = "import";
  out.note = std::move(row.notes);
  out.tags = split_tag_names(row.tags);
  return out;
}

}  // namespace

std::vector<std::string> split_tag_names(std::string_view tags) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= tags.size()) {
    const std::size_t end = std::min(tags.find_first_of(",;", start), tags.size());
    const std::string_view name = trim(tags.substr(start, end - start));
    if (!name.empty()) names.emplace_back(name);
    start = end + 1;
  }
  return names;
}

Result<json> commit(std::string_view job_id, const json& options, const cache::ImportProgress& progress) {
  const CommitOptions read = read_options(options);
  auto stored = stored_fingerprints();
  if (!stored) return std::move(stored).take_error();

  auto counts = cache::commit_import_job(
      job_id,
      [&](cache::StagedMapped& row) -> std::optional<Committed> {
        if (!is_complete(row) || (read.skip_duplicates && (*stored)->contains(row.normalized_hash))) return std::nullopt;
        return committed_from(row, read.account_id);
      },
      progress);
  if (!counts) return std::move(counts).take_error();
  if (counts->staged == 0) return fail("No staging rows for job " + std::string(job_id));
  return json{{"ok", true},
              {"job_id", job_id},
              {"committed_count", counts->committed},
              {"skipped_count", counts->skipped},
              {"failed_count", counts->failed}};
}

}  // namespace wexo::teller::imports
