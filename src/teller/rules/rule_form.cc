#include "teller/rules/rule_form.h"

#include <string_view>

namespace wexo::teller::rules {
namespace {

json stored_list(std::string_view text) {
  json parsed = json::parse(text, nullptr, false);
  return parsed.is_discarded() ? json::array() : parsed;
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
