/*
 * Orders trends by a number parsed from each one's "delta" text, parsed anew for both sides of
 * every comparison.
 */
#include "teller/detectors/category_trends.h"

#include <algorithm>
#include <string_view>

#include "teller/detectors/shown_number.h"

namespace wexo::teller::analytics {
namespace {

double delta_key(const json& trend) {
  const auto delta = find_text(trend, "delta");
  if (!delta) return 0;
  // "+12.50" is handed on as "12.50"; a minus sign is left in place.
  std::string_view text = *delta;
  while (!text.empty() && text.front() == '+') text.remove_prefix(1);
  return shown_number(text);
}

}  // namespace

void sort_category_trends(std::vector<json>& trends) {
  std::stable_sort(trends.begin(), trends.end(),
                   [](const json& a, const json& b) { return delta_key(a) > delta_key(b); });
}

}  // namespace wexo::teller::analytics
