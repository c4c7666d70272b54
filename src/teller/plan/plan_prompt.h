// The two prompts of the financial plan and the reading of the model's
// reply.
//
// The plan prompt asks for one JSON object in a strict nine-section schema
// (adapted to the page's shape by strict_schema.h) over the plan input, and
// marks the program's own monthly totals as authoritative; the retry prompt
// asks the same in a few words. The reply is data: only the first complete
// JSON object cut out of it is read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wexo::teller::plan {

// The plan prompt with the plan input's JSON text `input_json` as its last
// line. Pure.
std::string build_plan_prompt(std::string_view input_json);

// The retry prompt over the same input. Pure.
std::string build_retry_prompt(std::string_view input_json);

// The text of one JSON object in `reply`: the whole trimmed reply when it is
// a JSON object, else the first complete top-level "{...}" outside JSON
// strings (so prose and markdown fences around it are dropped). Nothing for
// an empty reply, one that ends inside a string, one with a "}" before any
// "{", or one without a closed object. The object found need not parse.
// Pure.
std::optional<std::string> extract_json_object_from_text(std::string_view reply);

}  // namespace wexo::teller::plan
