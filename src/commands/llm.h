// The language-model settings commands: the settings screen loads and saves
// the two tiers with masked keys, and tests a key before saving it.
#pragma once

#include "host/call.h"

namespace wexo::commands::llm {

// The stored settings with masked keys; never fails.
Result<json> load_llm_config(const host::Call&);

// Stores new keys in the vault and writes the settings; {"status": "saved"}.
Result<json> save_llm_config(const host::Call&);

// One tiny request to the provider; {"ok": true, "message": ...} or an error text.
Result<json> test_llm_connection(const host::Call&);

namespace arg = host::arg;

inline constexpr host::CommandSpec kCommands[] = {
    {"load_llm_config", {}, load_llm_config},
    {"save_llm_config", {arg::value("config")}, save_llm_config},
    {"test_llm_connection",
     {arg::text("provider"), arg::text("api_key"), arg::text("model"), arg::opt_text("base_url")},
     test_llm_connection},
};

}  // namespace wexo::commands::llm
