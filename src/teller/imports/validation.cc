/*
 * Sorts a job's staged rows into valid, duplicate and failing ones and counts them. validate loads
 * the stored fingerprints and the job's reading, check_block then tallies each block on a thread
 * of its own, and the partial counts are added up in row order. The threads share the fingerprints
 * and the reading, which stay unchanged while they run.
 */
#include "teller/imports/validation.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "teller/cache/imports.h"
#include "teller/imports/fingerprint.h"
#include "teller/imports/staged_rows.h"

namespace wexo::teller::imports {
namespace {

// What validation found in some rows: the counts of each kind, and the
// first kListedErrors rows with a reason, in row order.
struct Checked {
  std::int64_t valid = 0, duplicates = 0, errors = 0;
  json listed = json::array();
};

Checked check_block(const StagedReading& reading, const std::unordered_set<std::string>& stored,
                    const std::vector<cache::StagingRow>& block) {
  Checked checked;
  std::vector<std::string> fields;
  for (const cache::StagingRow& row : block) {
    const MappedRow mapped = map_record(reading, row.record_text, fields);
    if (!mapped.error.empty()) {
      ++checked.errors;
      // Stopping at the limit in each block loses nothing, since no block can give more than that
      // to the job's list; the count above goes on.
      if (checked.listed.size() < kListedErrors) {
        checked.listed.push_back(
            {{"row_no", row.row_no}, {"error", "row " + std::to_string(row.row_no) + ": " + mapped.error}});
      }
    } else if (stored.contains(duplicate_key(mapped.tx))) {
      ++checked.duplicates;
    } else {
      ++checked.valid;
    }
  }
  return checked;
}

}  // namespace

Result<json> validate(std::string_view job_id) {
  // Loaded before the blocks are worked on, because the work on a block must not call the store.
  auto stored = stored_fingerprints();
  if (!stored) return std::move(stored).take_error();
  auto reading = job_reading(job_id);
  if (!reading) return std::move(reading).take_error();
  const StagedReading unmapped;  // a job without a job row has no rows either

  const StagedReading& read = *reading ? **reading : unmapped;
  auto checked = work_on_staged_blocks<Checked>(
      job_id, [&](const std::vector<cache::StagingRow>& block) { return check_block(read, **stored, block); });
  if (!checked) return std::move(checked).take_error();
  if (checked->rows == 0) return fail("No staging rows for job " + std::string(job_id));
  Checked all;
  // With 300 errors in the first block and 400 in the second, the list takes 300 and then 200,
  // while the count says 700.
  for (const Checked& part : checked->results) {
    all.valid += part.valid;
    all.duplicates += part.duplicates;
    all.errors += part.errors;
    for (const json& error : part.listed) {
      if (all.listed.size() < kListedErrors) all.listed.push_back(error);
    }
  }
  return json{{"job_id", job_id},
              {"valid_count", all.valid},
              {"duplicate_count", all.duplicates},
              {"error_count", all.errors},
              {"errors", std::move(all.listed)}};
}

}  // namespace wexo::teller::imports
