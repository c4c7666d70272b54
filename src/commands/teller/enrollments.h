// Commands of the linked banks (enrollments).
#pragma once

#include "cloud/shared_state.h"
#include "host/call.h"

namespace wexo::commands::teller {

// {"enrollments": [{"enrollment_id", "institution_name", "account_count", "accounts"}]}.
Result<json> teller_list_enrollments(const host::Call& call);
// Unlinks one bank and purges its accounts' stored data:
// {"status": "removed", "enrollment_id", "purged"}; "purged" is null and the
// id absent when no banks are stored.
Result<json> teller_remove_enrollment(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kEnrollmentCommands[] = {
    {"teller_list_enrollments", {}, teller_list_enrollments},
    {"teller_remove_enrollment", {arg::state<CloudState>("state"), arg::text("enrollment_id")},
     teller_remove_enrollment},
};

}  // namespace wexo::commands::teller
