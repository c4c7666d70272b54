// Reading the month, merchant, search term, amounts and category from the
// wording of a question.
#include "teller/chat/extraction.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace wexo::teller::chat {
namespace {

using Text = std::optional<std::string>;

// When both periods are named, last month wins whatever comes after it. "monthly" contains "month"
// but names no period.
TEST(ChatExtraction, PeriodHint) {
  EXPECT_EQ(query_period_hint("last month vs this month"), Text("last_month"));
  EXPECT_EQ(query_period_hint("this month"), Text("this_month"));
  EXPECT_EQ(query_period_hint("monthly"), std::nullopt);
}

TEST(ChatExtraction, Merchant) {
  struct Case {
    // A std::string, unlike the other tables' literals, because two questions are built from 61
    // repeated letters.
    std::string question;
    Text merchant;
  };
  const Case cases[] = {
      {"how much did i spend at whole foods this month?", "whole foods"},
      {"spent at corner.deli last week", "corner"},
      {"spend at theater", "theater"},          // a strong phrase has no exclusions
      {"tickets at theater", std::nullopt},     // a weak phrase: begins with "the"
      {"spending in march", std::nullopt},
      {"charges at allstate", std::nullopt},    // begins with "all"
      {"purchases at costco today today", "costco"},
      {"payment to landlord llc", "landlord llc"},
      {"coffee from blue bottle!", "blue bottle"},
      {"spent at " + std::string(61, 'x'), std::nullopt},  // longer than 60 bytes, and no other phrase
      {"spent at " + std::string(61, 'x') + " paid to costco", "costco"},
      {"what did i buy", std::nullopt},
      {"spent at ?", std::nullopt},
  };
  // A name ends at punctuation ("corner.deli" gives "corner"), and time words after it are
  // dropped, even twice. A name that is refused does not end the search: after the 61-letter one,
  // the later phrase "paid to" still finds costco.
  for (const Case& c : cases) EXPECT_EQ(extract_merchant(c.question), c.merchant) << c.question;
}

TEST(ChatExtraction, SearchTerm) {
  struct Case {
    const char* question;
    Text term;
  };
  const Case cases[] = {
      {"search for coffee shops", "coffee shops"},
      {"show me my spending", std::nullopt},
      {"find netflix", "netflix"},
      {"find my transactions", std::nullopt},
      {"find transactions. search amazon", "amazon"},
      {"look for  gym ? now", "gym"},
  };
  // A term that begins with "my", or is just "transactions", is refused, and a later phrase gets
  // its turn: "find transactions. search amazon" gives amazon. The term stops at a question mark
  // and loses its outer spaces.
  for (const Case& c : cases) EXPECT_EQ(extract_search_term(c.question), c.term) << c.question;
}

TEST(ChatExtraction, Thresholds) {
  struct Case {
    const char* question;
    std::optional<double> over;
    std::optional<double> under;
  };
  const Case cases[] = {
      {"charges over $1,200", 1.0, std::nullopt},
      {"transactions over $100", 100.0, std::nullopt},
      {"over $ or more than $40", 40.0, std::nullopt},
      {"over $1.2.3 above $7", 7.0, std::nullopt},
      {"under $7.5", std::nullopt, 7.5},
      {"cheaper than $3.", std::nullopt, 3.0},
      {"over 100 dollars", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // Each question goes through both readers, so an empty column also checks that an "under"
    // phrase is not taken for an "over" one. The amount needs a dollar sign. A phrase without a
    // usable number is passed over: "over $1.2.3 above $7" gives 7.
    EXPECT_EQ(extract_over_threshold(c.question), c.over) << c.question;
    EXPECT_EQ(extract_under_threshold(c.question), c.under) << c.question;
  }
}

TEST(ChatExtraction, CategoryKeyword) {
  struct Case {
    const char* text;
    Text category;
  };
  const Case cases[] = {
      {"coffee-shop spending", "Coffee & Cafes"},
      {"personal care items", "Personal Care"},
      {"food and groceries", "Food & Dining"},  // the first category wins
      {"gasoline", std::nullopt},               // whole words only
      {"pets", "Pets"},                         // plurals too
      {"restaurants nearby", "Food & Dining"},
      {"pharmacies", "Healthcare"},
      {"petsmart", std::nullopt},
      {"groceries", "Groceries"},
      {"GYM fees", "Health & Wellness"},        // lowered first
      {"personal  care", "Personal Care"},
      {"care personal", std::nullopt},
      {"uber", "Transportation"},
  };
  // Words may be split by a hyphen or by several spaces, but a two-word keyword must keep its
  // order: "care personal" finds nothing. Where several categories match, their fixed order
  // decides, so "food and groceries" is Food & Dining.
  for (const Case& c : cases) EXPECT_EQ(match_category_keyword(c.text), c.category) << c.text;
}

}  // namespace
}  // namespace wexo::teller::chat
