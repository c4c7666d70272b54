/*
 * Answers both series requests in the same three steps: settle the count, load the points from the
 * balance history, and reshape them into the reply. A count above its bound is the one error
 * raised here.
 */
#include "teller/networth_timelines.h"

#include <string>
#include <string_view>
#include <vector>

#include "teller/cache/balance_history.h"

namespace wexo::teller::networth_timelines {
namespace {

namespace store = ::wexo::teller::cache;

// Above 0 the count trims the series, so anything larger than the bound is
// refused instead of being read as "everything".
Result<std::int32_t> bounded_count(std::string_view key, std::optional<std::int64_t> given, std::int64_t fallback,
                                   std::int64_t max) {
  const std::int64_t count = given.value_or(fallback);
  // Tested before the narrowing cast below, which would otherwise turn 5000000000 into an
  // unrelated 32-bit number.
  if (count > max)
    return fail(std::string(key) + " must be at most " + std::to_string(max) + ", got " + std::to_string(count));
  // Every negative count becomes 0, the value for no limit: -5 asks for the whole series.
  return static_cast<std::int32_t>(count < 0 ? 0 : count);
}

// period_key is the member name that differs between the series. No points give an empty array,
// not null.
json reshape(const std::vector<store::BalancePoint>& points, const char* period_key) {
  json timeline = json::array();
  for (const store::BalancePoint& point : points) {
    timeline.push_back({{period_key, point.period}, {"net_worth", point.total}});
  }
  return json{{"timeline", std::move(timeline)}};
}

}  // namespace

Result<json> monthly(std::optional<std::int64_t> months_back) {
  auto count = bounded_count("months_back", months_back, kDefaultMonthsBack, kMaxMonthsBack);
  if (!count) return std::move(count).take_error();
  return reshape(store::load_balance_timeline(*count), "month");
}

Result<json> daily(std::optional<std::int64_t> days_back) {
  auto count = bounded_count("days_back", days_back, kDefaultDaysBack, kMaxDaysBack);
  if (!count) return std::move(count).take_error();
  return reshape(store::load_balance_timeline_daily(*count), "date");
}

}  // namespace wexo::teller::networth_timelines
