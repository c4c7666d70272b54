// Interned texts: one copy per distinct text whichever thread makes it, and
// comparisons that read as a std::string's.
#include "common/interned_text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace wexo {
namespace {

TEST(InternedText, ThreadsMakingTheSameTextsShareOneCopyOfEach) {
  constexpr int kThreads = 8;
  constexpr int kTexts = 500;
  std::vector<std::vector<InternedText>> made(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&made, t] {
        // Each thread meets the texts in its own order, so that first sightings race.
        for (int i = 0; i < kTexts; ++i) {
          made[t].push_back(InternedText("merchant " + std::to_string((i * (t + 1)) % kTexts)));
        }
      });
    }
  }
  std::unordered_set<const char*> copies;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kTexts; ++i) {
      const InternedText& text = made[t][i];
      EXPECT_EQ(text, "merchant " + std::to_string((i * (t + 1)) % kTexts)) << t << " " << i;
      copies.insert(text.data());
    }
  }
  EXPECT_EQ(copies.size(), static_cast<std::size_t>(kTexts));
}

TEST(InternedText, ComparesAndOrdersAsItsText) {
  const InternedText empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty, InternedText(""));
  EXPECT_EQ(empty, std::string());

  const InternedText posted = std::string("posted");
  EXPECT_EQ(posted, "posted");
  EXPECT_EQ(posted, std::string_view("posted"));
  EXPECT_EQ("posted", posted);
  EXPECT_NE(posted, InternedText("pending"));
  EXPECT_LT(InternedText("2024-01-31"), InternedText("2024-02-01"));
  EXPECT_LT(InternedText("2024-01-31"), std::string("2024-02-01"));
  EXPECT_TRUE(posted.starts_with("post"));
  EXPECT_EQ(posted.substr(0, 4), "post");
  EXPECT_EQ("status " + posted, "status posted");

  // Ordered as texts in a set, and held as text in JSON both ways.
  const std::set<InternedText> sorted{"b", "c", "a"};
  EXPECT_EQ(sorted.begin()->str(), "a");
  const json value = posted;
  EXPECT_EQ(value, "posted");
  EXPECT_EQ(value.get<InternedText>(), posted);
}

}  // namespace
}  // namespace wexo
