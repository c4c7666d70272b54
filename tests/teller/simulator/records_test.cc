// Reading the what-if scenario and a recurring charge, and the JSON forms
// of the records the page reads.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "simulator_values.h"
#include "teller/simulator/readers.h"
#include "teller/simulator/records_json.h"

namespace wexo::teller::simulator {
namespace {

// One scenario text and its expected outcome. Only the start of an error is stored, so a row can
// leave out the end of a long message.
struct ReadCase {
  const char* name;
  const char* scenario;  // JSON text
  const char* error;     // nullptr: reads; else the start of the error
};

// Rows cover both accepted shapes. An object may hold unknown keys and may omit optional fields or
// set them to null. An array is read by position and must have exactly nine elements. A direction
// may be a bare name or a one-key map holding null, and its case matters. The horizon must fit in
// 32 unsigned bits: 4294967296 is one too many.
constexpr ReadCase kReadCases[] = {
    {"object with an unknown key", R"({"direction":"Forward","scenario_type":"AddExpense","amount":50,
       "frequency":"monthly","colour":"red"})", nullptr},
    {"variant as a map with null", R"({"direction":{"Backward":null},"scenario_type":"CancelCategory"})", nullptr},
    {"lower-case direction", R"({"direction":"forward","scenario_type":"AddExpense"})", "unknown variant `forward`"},
    {"direction of another type", R"({"direction":3,"scenario_type":"AddExpense"})", "invalid type: integer `3`"},
    {"missing direction", R"({"scenario_type":"AddExpense"})", "missing field `direction`"},
    {"missing scenario type", R"({"direction":"Forward"})", "missing field `scenario_type`"},
    {"negative horizon", R"({"direction":"Forward","scenario_type":"AddExpense","horizon_days":-5})",
     "invalid value: integer `-5`, expected u32"},
    {"fractional horizon", R"({"direction":"Forward","scenario_type":"AddExpense","horizon_days":3.5})",
     "invalid type: floating point"},
    {"horizon beyond 32 bits", R"({"direction":"Forward","scenario_type":"AddExpense","horizon_days":4294967296})",
     "invalid value"},
    {"null horizon", R"({"direction":"Forward","scenario_type":"AddExpense","horizon_days":null})", nullptr},
    {"merchant as a number", R"({"direction":"Forward","scenario_type":"AddExpense","merchant":7})",
     "invalid type: integer `7`, expected a string"},
    {"amount as text", R"({"direction":"Forward","scenario_type":"AddExpense","amount":"50"})",
     "invalid type: string \"50\", expected f64"},
    {"nine elements", R"(["Forward","CancelSubscription","NETFLIX",null,null,null,null,30,null])", nullptr},
    {"eight elements", R"(["Forward","CancelSubscription","NETFLIX",null,null,null,null,30])",
     "invalid length 8, expected struct WhatIfScenario with 9 elements"},
    {"ten elements", R"(["Forward","CancelSubscription","NETFLIX",null,null,null,null,30,null,null])",
     "invalid length 10"},
    {"a string", R"("Forward")", "invalid type: string \"Forward\", expected struct WhatIfScenario"},
};

// Goes through the table on success and error alone. The values that a good scenario yields are
// checked in the next test.
TEST(SimulatorRecords, ReadingScenarios) {
  for (const ReadCase& c : kReadCases) {
    const auto read = read_what_if_scenario(json::parse(c.scenario));
    if (!c.error) {
      EXPECT_TRUE(read.ok()) << c.name << ": " << (read.ok() ? "" : read.error());
    } else {
      // Stops the test here instead of continuing, because the next line reads the error, which
      // exists only after a failed read.
      ASSERT_FALSE(read.ok()) << c.name;
      EXPECT_TRUE(read.error().starts_with(c.error)) << c.name << ": " << read.error();
    }
  }
}

// Reads one scenario in each shape and checks that the values land in the right fields and that
// the rest stay absent.
TEST(SimulatorRecords, ReadScenarioFields) {
  auto object = read_what_if_scenario(json::parse(
      R"({"direction":"Forward","scenario_type":"AddExpense","amount":50,"frequency":"monthly","colour":"red"})"));
  ASSERT_TRUE(object.ok());
  EXPECT_EQ(object->direction, WhatIfDirection::Forward);
  EXPECT_EQ(object->scenario_type, ScenarioType::AddExpense);
  EXPECT_EQ(object->amount, 50.0);
  EXPECT_EQ(object->frequency, "monthly");
  // Each optional is tested for presence, not for its value, so even a horizon of 0 would fail
  // here.
  EXPECT_FALSE(object->merchant || object->category || object->start_date || object->horizon_days ||
               object->investment_return_pct);

  // Position decides the field: the third element is the merchant and the eighth the horizon.
  auto array = read_what_if_scenario(json::parse(R"(["Forward","CancelSubscription","NETFLIX",null,null,null,null,30,null])"));
  ASSERT_TRUE(array.ok());
  EXPECT_EQ(array->scenario_type, ScenarioType::CancelSubscription);
  EXPECT_EQ(array->merchant, "NETFLIX");
  EXPECT_EQ(array->horizon_days, 30u);
  // Written back, every field is there, absent ones as null.
  const json written = to_json(*array);
  EXPECT_EQ(written.size(), 9u);
  EXPECT_EQ(written["direction"], "Forward");
  EXPECT_TRUE(written["amount"].is_null());
}

// One stored charge and whether it is kept. `amount` is compared only for kept charges, so the 0
// in the dropped rows carries no meaning.
struct ChargeCase {
  const char* name;
  const char* item;
  bool kept;
  double amount;
};

// Only an `is_active` of false, or the lack of a merchant or frequency, drops a charge. An amount
// that is not a readable text falls back to 0 and the charge stays. "nan" also becomes 0, which
// keeps a not-a-number value out of later sums.
constexpr ChargeCase kChargeCases[] = {
    {"two dollar signs", R"({"merchant":"GYM","frequency":"monthly","amount":"$$12.50"})", true, 12.5},
    {"amount as a number reads as 0", R"({"merchant":"GYM","frequency":"monthly","amount":12.5})", true, 0},
    {"unreadable amount", R"({"merchant":"GYM","frequency":"monthly","amount":"twelve"})", true, 0},
    {"not a number amount", R"({"merchant":"GYM","frequency":"monthly","amount":"nan"})", true, 0},
    {"inactive", R"({"merchant":"GYM","frequency":"monthly","amount":"$5","is_active":false})", false, 0},
    {"activity as text counts as active", R"({"merchant":"GYM","frequency":"monthly","amount":"$5","is_active":"no"})",
     true, 5},
    {"no merchant", R"({"frequency":"monthly","amount":"$5"})", false, 0},
    {"no frequency", R"({"merchant":"GYM","amount":"$5"})", false, 0},
};

// The lookup from the fixed context yields no profile for "GYM", so the display name falls back to
// the merchant itself.
TEST(SimulatorRecords, ReadingRecurringCharges) {
  const auto no_profiles = testing::fixed_context().lookup;
  for (const ChargeCase& c : kChargeCases) {
    const auto charge = read_recurring_charge(json::parse(c.item), no_profiles);
    ASSERT_EQ(charge.has_value(), c.kept) << c.name;
    // A dropped charge has no fields to check, and dereferencing it would be undefined.
    if (!charge) continue;
    EXPECT_DOUBLE_EQ(charge->amount, c.amount) << c.name;
    EXPECT_EQ(charge->display_name, "GYM") << c.name;
    // The rows carry none of these keys, so this and the next checks fix the defaults:
    // cancellable, not essential, and an empty last charge date.
    EXPECT_TRUE(charge->cancellable) << c.name;
    EXPECT_FALSE(charge->is_essential) << c.name;
    EXPECT_EQ(charge->last_charged, "") << c.name;
  }
}

TEST(SimulatorRecords, ADisplayNameComesFromTheProfile) {
  // Answers for any key and builds the name from it, so the result proves both that the lookup was
  // used and which key it was given.
  const analytics::ProfileLookup lookup = [](std::string_view key) {
    merchant_intel::MerchantProfile profile;
    profile.display_name = "Gym of " + std::string(key);
    return std::optional(profile);
  };
  const auto charge =
      read_recurring_charge(json::parse(R"({"merchant":"GYM","frequency":"monthly","cancellable":false})"), lookup);
  ASSERT_TRUE(charge);
  EXPECT_EQ(charge->display_name, "Gym of GYM");
  // An explicit false overrides the default of true seen in the previous test.
  EXPECT_FALSE(charge->cancellable);
}

// A verdict without data is written as a bare string. One with data becomes an object whose single
// key names the verdict and whose value holds its fields.
TEST(SimulatorRecords, VerdictForms) {
  EXPECT_EQ(to_json(DecisionVerdict(Comfortable{})), "Comfortable");
  EXPECT_EQ(to_json(DecisionVerdict(Tight{{"2025-06-15", "2025-06-16"}})),
            json::parse(R"({"Tight":{"tight_dates":["2025-06-15","2025-06-16"]}})"));
  EXPECT_EQ(to_json(DecisionVerdict(Risky{42.5, "2025-07-01"})),
            json::parse(R"({"Risky":{"lowest_balance":42.5,"lowest_date":"2025-07-01"}})"));
  EXPECT_EQ(to_json(DecisionVerdict(CantAfford{"2025-07-01", 12})),
            json::parse(R"({"CantAfford":{"negative_date":"2025-07-01","shortfall":12.0}})"));
}

// The check is on the JSON value, before any text is made. An infinity stored as a number would
// become null only when dumped and would fail `is_null` here, so the conversion itself has to
// replace it.
TEST(SimulatorRecords, AbsentAndNonFiniteValuesAreNull) {
  ForecastResult result;
  result.daily_burn_rate = std::numeric_limits<double>::infinity();
  const json written = to_json(result);
  EXPECT_TRUE(written["days_until_zero"].is_null());
  EXPECT_TRUE(written["daily_burn_rate"].is_null());
  // An empty list stays an array, so a reader can loop over it without a null check.
  EXPECT_EQ(written["timeline"], json::array());
  result.days_until_zero = 30;
  EXPECT_EQ(to_json(result)["days_until_zero"], 30);
}

// The what-if answer's text is the value's own text byte for byte, the
// host's way (ill-formed UTF-8 replaced), whichever lists are full or empty.
TEST(SimulatorRecords, WhatIfTextIsTheValuesText) {
  // The reference text: compact output with ill-formed bytes replaced. The library's default
  // handler would throw on such bytes instead.
  const auto host_text = [](const WhatIfResult& r) { return to_json(r).dump(-1, ' ', false, json::error_handler_t::replace); };
  WhatIfResult empty;
  WhatIfResult full;
  // The literal is split because a hex escape takes as many hex digits as follow. Unsplit, the "f"
  // of "flix" would join the escape. The byte 0xff never occurs in valid UTF-8, so it exercises
  // the replacement.
  full.scenario.merchant = "Net\xff" "flix";
  full.direction = WhatIfDirection::Backward;
  // Mixes a negative amount, a valid two-byte character, an empty category and, on the second day,
  // a not-a-number balance with no events.
  full.actual_timeline = {{"2025-01-01", 12.5, {{"netflix", -15.49, "Entertainment", true}, {"caf\xc3\xa9", 0.1, "", false}}},
                          {"2025-01-02", std::nan(""), {}}};
  full.alternate_timeline = {{"2025-01-01", 28, {{"netflix", -15.49, "Entertainment", false}}}};
  // These numbers are hard to print identically by two routes: a very large one, a negative zero
  // and a fraction without a finite binary or decimal form.
  ForecastDay day{"2025-02-01", 1e21, -0.0, 3.25, 0, 1.0 / 3};
  day.recurring_events.push_back({"rent", "Rent", -1200, "monthly", "Housing", false, true, false});
  full.baseline_forecast = {day, day};
  full.modified_forecast = {day};
  full.investment_value = std::numeric_limits<double>::infinity();
  full.goes_negative = "2025-03-01";
  full.suggested_cuts = {{"Dining", 300, 200, 100, 33.3}};
  // The line break and the quotes have to come out escaped in both texts.
  full.insight = "Line\nbreak \"quoted\"";
  for (const auto& [name, result] : {std::pair{"empty lists", empty}, std::pair{"full lists", full}}) {
    EXPECT_EQ(what_if_text(result), host_text(result)) << name;
  }
}

TEST(SimulatorRecords, RoundingAndClampedConversions) {
  // 0.125 is exact in binary, so it is a true half. Rounding halves to even would give 0.12
  // instead.
  EXPECT_DOUBLE_EQ(round_cents(0.125), 0.13);  // halves away from zero
  EXPECT_DOUBLE_EQ(round_cents(-0.125), -0.13);
  EXPECT_EQ(ceil_to_u32(29.03), 30u);
  // Values beyond the range are clamped, since converting them directly to an unsigned integer is
  // undefined in C++. The limits are 4294967295 above and 0 below, and a not-a-number value gives
  // 0.
  EXPECT_EQ(ceil_to_u32(1e300), 4294967295u);
  EXPECT_EQ(ceil_to_u32(std::numeric_limits<double>::infinity()), 4294967295u);
  EXPECT_EQ(ceil_to_u32(std::nan("")), 0u);
  EXPECT_EQ(ceil_to_u32(-3), 0u);
}

}  // namespace
}  // namespace wexo::teller::simulator
