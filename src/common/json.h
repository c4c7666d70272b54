// The JSON types of Wexo.
//
// `json` is the generic value: its objects write their keys in sorted order,
// which is the order the page sees for every generic reply. `ordered_json`
// keeps insertion order, for records whose field order is fixed.
#pragma once

#include <nlohmann/json.hpp>

namespace wexo {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

}  // namespace wexo
