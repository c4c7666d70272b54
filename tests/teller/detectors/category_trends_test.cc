// The order of category trends: by the "delta" text read as a number,
// biggest rise first, stable, with unreadable keys counting as 0.
#include "teller/detectors/category_trends.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wexo::teller::analytics {
namespace {

// A null delta leaves the key out altogether, which is how the tests build a trend without one.
// The parameter is json, so that a number can be passed as well as text.
json trend(const std::string& category, json delta) {
  json t = {{"category", category}, {"this_month", 1.0}, {"three_month_avg", 1.0}};
  if (!delta.is_null()) t["delta"] = std::move(delta);
  return t;
}

std::vector<std::string> categories(const std::vector<json>& trends) {
  std::vector<std::string> names;
  for (const json& t : trends) names.push_back(t["category"]);
  return names;
}

// The keys read as 5, -3, 12.5, 20, 0.5 and -0.5. The doubled plus sign of "++20" is still read as
// 20, which puts "d" first.
TEST(CategoryTrendsTest, BiggestRiseFirst) {
  std::vector<json> trends = {trend("a", "+5"),   trend("b", "-3"),   trend("c", "+12.5"), trend("d", "++20"),
                              trend("e", "0.5"),  trend("f", "-0.5")};
  sort_category_trends(trends);
  EXPECT_EQ(categories(trends), (std::vector<std::string>{"d", "c", "a", "e", "f", "b"}));
}

// Only "+inf", "+1" and "-1" give a key other than 0 here. The number 50 is not text and "+10%"
// has a trailing character, so both count as 0, and the six zeros keep their input order. A NaN
// key has to become 0 too, because it compares false with everything and would break the ordering
// a sort relies on.
TEST(CategoryTrendsTest, UnreadableKeysCountAsZeroAndTiesKeepOrder) {
  std::vector<json> trends = {trend("number", 50),  trend("missing", nullptr), trend("dollar", "$9"),
                              trend("up", "+1"),    trend("words", "+10%"),    trend("nan", "nan"),
                              trend("down", "-1"),  trend("zero", "+0"),       trend("inf", "+inf")};
  sort_category_trends(trends);
  EXPECT_EQ(categories(trends), (std::vector<std::string>{"inf", "up", "number", "missing", "dollar", "words", "nan",
                                                         "zero", "down"}));
}

TEST(CategoryTrendsTest, EmptyAndSingle) {
  std::vector<json> none;
  sort_category_trends(none);
  EXPECT_TRUE(none.empty());
  std::vector<json> one = {trend("a", "x")};
  sort_category_trends(one);
  EXPECT_EQ(categories(one), (std::vector<std::string>{"a"}));
}

}  // namespace
}  // namespace wexo::teller::analytics
