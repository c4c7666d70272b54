#include "common/uuid.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(seen.size(), 2000u);
  EXPECT_TRUE(new_uuids_v4(0).empty());
}

}  // namespace
}  // namespace wexo
