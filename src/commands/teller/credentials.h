// Commands of the bank credentials: the certificate zip and application id.
#pragma once

#include "cloud/shared_state.h"
#include "host/call.h"

namespace wexo::commands::teller {

// {"zip_path", "app_id"}: imports the certificate zip (a path an open dialog
// answered) and the application id; answers {"status": "ok"}.
Result<json> teller_save_credentials(const host::Call& call);
// {"configured", "app_id_preview"}: whether an application id is stored.
Result<json> teller_has_credentials(const host::Call& call);
// Forgets the credentials and every enrollment; {"status": "cleared"}.
Result<json> teller_clear_credentials(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kCredentialCommands[] = {
    {"teller_save_credentials",
     {arg::injected("app"), arg::state<CloudState>("state"), arg::text("zip_path"), arg::text("app_id")},
     teller_save_credentials},
    {"teller_has_credentials", {}, teller_has_credentials},
    {"teller_clear_credentials", {}, teller_clear_credentials},
};

}  // namespace wexo::commands::teller
