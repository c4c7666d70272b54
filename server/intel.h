// The community merchant profile exchange: signed-in desktops contribute
// the merchant profiles their model made and pull the pool's profiles.
//
//   GET  /intel/pull?since=STAMP  Authorization: Bearer TOKEN
//        -> {"profiles": [profile + "source": "community", "updated_at"]}
//   POST /intel/contribute        {"profiles": [profile, ...]}
//        -> {"ok": true, "accepted": N}
//
// Contributions are kept per contributing account (intel_store.h) and
// reduced to the profile members the desktop reads, each checked for its
// type and size; a request with an element that does not pass is refused
// whole with 400 "INVALID_PROFILE". The pull's "since" is the desktop's
// newest local stamp, so the pull answers every row stamped from one day
// before it (covering any time-zone offset; profiles sent again merge
// without effect), or every row when it is empty or not a stamp. Both
// refuse a missing or unknown token with 401 "INVALID_TOKEN".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "server/refusal.h"
#include "server/routes.h"

namespace wexo::server {

inline constexpr std::size_t kMaxContributedProfiles = 500;
inline constexpr std::size_t kMaxProfileTextBytes = 200;
inline constexpr std::size_t kMaxProfileListItems = 50;

// The pool's key of a merchant name: trimmed, ASCII upper case, inner
// white space runs as one blank; empty for a blank name.
std::string pool_key(std::string_view merchant_name);

// The contributed element reduced to the members the pool keeps, or the
// refusal that names the first member at fault.
Outcome<json> checked_contribution(const json& element);

// The first stamp that a pull with `since` answers: one day before it, or
// the empty text (everything) when `since` is not "YYYY-MM-DDTHH:MM:SS".
std::string pull_start(std::string_view since);

std::vector<Route> intel_routes();

}  // namespace wexo::server
