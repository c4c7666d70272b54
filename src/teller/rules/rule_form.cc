#include "teller/rules/rule_form.h"

#include <string_view>

#include "common/json_depth.h"

namespace wexo::teller::rules {
namespace {

// A text that is not JSON, or one nested too deeply to copy safely (stored
// before such texts were refused), lists as an empty list.
json stored_list(std::string_view text) {
  Result<json> parsed = parse_json(text);
  return parsed ? std::move(*parsed) : json::array();
}

}  // namespace

json rules_to_json(const std::vector<cache::CategoryRule>& rules) {
  json form = json::array();
  for (const cache::CategoryRule& rule : rules) {
    form.push_back({{"actions", stored_list(rule.actions_json)},
                    {"conditions", stored_list(rule.conditions_json)},
                    {"created_at", rule.created_at},
                    {"enabled", rule.enabled},
                    {"id", rule.id},
                    {"match_count", rule.match_count},
                    {"sort_order", rule.sort_order},
                    {"source", rule.source},
                    {"stage", rule.stage},
                    {"updated_at", rule.updated_at}});
  }
  return form;
}

}  // namespace wexo::teller::rules
