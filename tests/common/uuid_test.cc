/*
 * Checks random version 4 UUIDs made singly, in batches, and in sorted batches confined to a range
 * of leading values. Each id is matched against the lower-case hyphenated form, and sets reveal
 * duplicates. Asking for zero ids must give an empty list.
 */
#include "common/uuid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace wexo {
namespace {

TEST(Uuid, VersionFourInHyphenatedLowerCase) {
  static const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  std::vector<std::string> ids = new_uuids_v4(1000);
  ASSERT_EQ(ids.size(), 1000u);
  for (int i = 0; i < 1000; ++i) ids.push_back(new_uuid_v4());
  std::set<std::string> seen;
  for (const std::string& id : ids) {
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    seen.insert(id);
  }
  // Batch and single ids share one set, so a repeat between the two functions would show as well.
  EXPECT_EQ(seen.size(), 2000u);
  EXPECT_TRUE(new_uuids_v4(0).empty());
}

TEST(Uuid, SortedOnesAscendWithinTheirSlice) {
  static const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  // Both bounds are inclusive and apply to the first eight hex digits. With "one prefix" all 5000
  // ids share those digits, so order and uniqueness rest on the digits after them.
  const struct {
    const char* name;
    std::uint32_t lowest;
    std::uint32_t highest;
  } cases[] = {
      {"the whole space", 0, UINT32_MAX},
      {"a middle slice", 0x12340000, 0x1234ffff},
      {"the last slice", 0xfffff000, UINT32_MAX},
      {"one prefix", 0xabcdef01, 0xabcdef01},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> ids = new_sorted_uuids_v4(5000, c.lowest, c.highest);
    ASSERT_EQ(ids.size(), 5000u) << c.name;
    // Plain string order is numeric order here, since the ids have equal length and lower-case
    // digits.
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end())) << c.name;
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size()) << c.name;
    for (const std::string& id : ids) {
      EXPECT_TRUE(std::regex_match(id, form)) << c.name << " " << id;
      const auto prefix = static_cast<std::uint32_t>(std::stoul(id.substr(0, 8), nullptr, 16));
      EXPECT_GE(prefix, c.lowest) << c.name << " " << id;
      EXPECT_LE(prefix, c.highest) << c.name << " " << id;
    }
  }
  EXPECT_TRUE(new_sorted_uuids_v4(0, 0, UINT32_MAX).empty());
}

}  // namespace
}  // namespace wexo
