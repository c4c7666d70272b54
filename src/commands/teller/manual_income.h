// The commands over manual income sources: list, save, delete, clear all.
#pragma once

#include "host/call.h"

namespace wexo::commands::teller {

// {"ok": true, "sources": [...]}.
Result<json> manual_income_list(const host::Call& call);

// Saves "source_json" (a JSON object) and answers {"ok": true, "source_id"}.
Result<json> manual_income_upsert(const host::Call& call);

// Deletes "source_id"; answers {"ok": true, "source_id"}.
Result<json> manual_income_delete(const host::Call& call);

// Deletes every source; answers {"ok": true, "removed"}.
Result<json> manual_income_clear_all(const host::Call& call);

namespace arg = host::arg;

inline constexpr host::CommandSpec kManualIncomeCommands[] = {
    {"manual_income_list", {}, manual_income_list},
    {"manual_income_upsert", {arg::value("source_json")}, manual_income_upsert},
    {"manual_income_delete", {arg::text("source_id")}, manual_income_delete},
    {"manual_income_clear_all", {}, manual_income_clear_all},
};

}  // namespace wexo::commands::teller
