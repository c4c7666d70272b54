/*
 * Lists the stored bank enrollments and removes one of them. The listing reads what is stored
 * without asking the bank, and a removal that purged something is followed by a push through the
 * shared cloud state.
 */
#include "commands/teller/enrollments.h"

#include <string>

#include "teller/credentials.h"
#include "teller/neighbours.h"

namespace wexo::commands::teller {

namespace bank = wexo::teller;

Result<json> teller_list_enrollments(const host::Call&) {
  auto enrollments = bank::load_enrollments();
  if (!enrollments) return std::move(enrollments).take_error();
  json listed = json::array();
  for (const bank::TellerEnrollment& enrollment : *enrollments) {
    json accounts = json::array();
    for (const bank::TellerAccount& account : enrollment.accounts) accounts.push_back(bank::account_to_json(account));
    // The count is taken from the enrollment itself, not from the JSON array that is moved away in
    // the same expression.
    listed.push_back(json{{"enrollment_id", enrollment.enrollment_id},
                          {"institution_name", enrollment.institution_name},
                          {"account_count", enrollment.accounts.size()},
                          {"accounts", std::move(accounts)}});
  }
  return json{{"enrollments", std::move(listed)}};
}

Result<json> teller_remove_enrollment(const host::Call& call) {
  const std::string id = call.text("enrollment_id");
  auto purged = bank::remove_enrollment(id);
  if (!purged) return std::move(purged).take_error();
  // A missing purge result is still a success: no banks were stored, so the answer leaves out the
  // id and returns before the push.
  if (!*purged) return json{{"status", "removed"}, {"purged", nullptr}};
  bank::neighbours::try_auto_push(call.state<CloudState>());
  return json{{"status", "removed"}, {"enrollment_id", id}, {"purged", bank::to_json(**purged)}};
}

}  // namespace wexo::commands::teller
