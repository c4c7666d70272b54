// The command that lists the banks one can link.
#pragma once

#include "host/call.h"

namespace wexo::commands::teller {

// The institutions object, from the 7-day cache file or the bank API.
Result<json> teller_list_institutions(const host::Call& call);

inline constexpr host::CommandSpec kInstitutionCommands[] = {
    {"teller_list_institutions", {}, teller_list_institutions},
};

}  // namespace wexo::commands::teller
