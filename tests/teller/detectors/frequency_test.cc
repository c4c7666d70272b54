// Frequency labels: the bands of mean gaps, the next date of each label and
// the yearly multipliers.
#include "teller/detectors/frequency.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace wexo::teller::analytics {
namespace {

// Tables drive three functions that share one set of labels: frequency_for_gap turns a mean gap in
// whole days into a label, next_occurrence steps a date by a label, and annual_cost scales an
// amount by one. They treat the unknown differently: a gap outside the bands gives no label, while
// a label that is not recognised counts as monthly in the other two.
TEST(FrequencyTest, BandsOfMeanGaps) {
  // Both ends of each band appear with the nearest gap outside it, so moving a limit by one day
  // fails a row. For example, 25 and 45 are monthly, while 24 and 46 have no label.
  const struct {
    std::int64_t gap;
    std::optional<std::string> label;
  } cases[] = {
      {4, std::nullopt},   {5, "weekly"},       {9, "weekly"},       {10, std::nullopt},  {11, std::nullopt},
      {12, "biweekly"},    {18, "biweekly"},    {19, std::nullopt},  {24, std::nullopt},  {25, "monthly"},
      {45, "monthly"},     {46, std::nullopt},  {79, std::nullopt},  {80, "quarterly"},   {100, "quarterly"},
      {101, std::nullopt}, {169, std::nullopt}, {170, "semiannual"}, {200, "semiannual"}, {201, std::nullopt},
      {349, std::nullopt}, {350, "annual"},     {380, "annual"},     {381, std::nullopt}, {-7, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto f = frequency_for_gap(c.gap);
    // The label is copied into an optional string so that a missing band compares directly with
    // std::nullopt.
    EXPECT_EQ(f ? std::optional<std::string>(std::string(f->label)) : std::nullopt, c.label) << c.gap;
  }
}

// Weekly, biweekly, quarterly and semiannual steps are fixed at 7, 14, 91 and 183 days, so
// 2025-01-12 plus a quarter is 2025-04-13. Monthly and annual steps follow the calendar and fall
// back to the last day of a shorter month: 2024-01-31 gives 2024-02-29. A date that cannot be
// read, or a result past 9999-12-31, gives an empty string.
TEST(FrequencyTest, NextOccurrence) {
  const struct {
    const char* name;
    const char* date;
    const char* frequency;
    const char* next;
  } cases[] = {
      {"weekly", "2025-06-10", "weekly", "2025-06-17"},
      {"weekly across a year", "2024-12-28", "weekly", "2025-01-04"},
      {"biweekly", "2025-06-10", "biweekly", "2025-06-24"},
      {"monthly", "2025-05-03", "monthly", "2025-06-03"},
      {"monthly from 31 January in a leap year", "2024-01-31", "monthly", "2024-02-29"},
      {"monthly from 31 January", "2025-01-31", "monthly", "2025-02-28"},
      {"monthly from 31 March", "2025-03-31", "monthly", "2025-04-30"},
      {"monthly from December", "2024-12-15", "monthly", "2025-01-15"},
      {"quarterly", "2025-01-12", "quarterly", "2025-04-13"},
      {"semiannual", "2025-01-01", "semiannual", "2025-07-03"},
      {"annual", "2024-02-20", "annual", "2025-02-20"},
      {"annual from 29 February", "2024-02-29", "annual", "2025-02-28"},
      {"an unknown label is monthly", "2025-01-31", "fortnightly", "2025-02-28"},
      {"labels are exact", "2025-06-10", "Weekly", "2025-07-10"},
      {"an unreadable date", "2025-6-10", "weekly", ""},
      {"no date", "", "monthly", ""},
      {"a date the calendar lacks", "2023-02-29", "monthly", ""},
      {"beyond the last writable date", "9999-12-15", "monthly", ""},
      {"days beyond the last writable date", "9999-12-30", "weekly", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(next_occurrence(c.date, c.frequency), c.next) << c.name;
}

// With an amount of 10 each expected value is ten times the multiplier: 52, 26, 12, 4, 2 and 1.
// Labels are case-sensitive, but "MONTHLY" still gives 120 because the fallback is monthly too.
TEST(FrequencyTest, AnnualCost) {
  const struct {
    const char* frequency;
    double yearly;
  } cases[] = {
      {"weekly", 520}, {"biweekly", 260}, {"monthly", 120}, {"quarterly", 40}, {"semiannual", 20},
      {"annual", 10},  {"daily", 120},    {"MONTHLY", 120}, {"", 120},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(annual_cost(c.frequency, 10), c.yearly) << c.frequency;
  EXPECT_DOUBLE_EQ(annual_cost("monthly", 9.99), 9.99 * 12);
}

}  // namespace
}  // namespace wexo::teller::analytics
