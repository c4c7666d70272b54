// The host's argument reader: which JSON values each declared type accepts,
// and the exact rejection texts.
#include "host/call.h"

#include <gtest/gtest.h>

namespace wexo::host {
namespace {

// Hands read_args a declared argument list and a JSON object, then checks whether it accepts them
// and, for some failures, the exact text. This function only fills the handler place in each
// CommandSpec. The big table covers the types one key at a time; the later tests cover the
// wording, which failure is reported first, and keys that the host fills in.
Result<json> ignore(const Call&) { return json(nullptr); }

// The value is kept as JSON text so that a row can tell an absent key from null, and so that a
// number keeps its spelling, as with 5.0.
struct TypeCase {
  const char* name;
  ArgType type;
  const char* value;  // JSON text of the member; nullptr for absent
  bool accepted;
};

TEST(ReadArgs, AcceptsExactlyTheValuesOfEachType) {
  // Integers are tried at their limits and one past them: 255 passes as U8 and 256 does not. They
  // must also be written as integers, so 5.0 and 1e3 fail for I64 although both are whole, while
  // Number takes 2.5 and -3 alike. An optional key may be left out, but a value of the wrong kind
  // still fails. Value takes null, yet the key must be there.
  const TypeCase cases[] = {
      {"text", ArgType::Text, R"("a")", true},
      {"text empty", ArgType::Text, R"("")", true},
      {"text number", ArgType::Text, "7", false},
      {"text null", ArgType::Text, "null", false},
      {"text absent", ArgType::Text, nullptr, false},
      {"opt text null", ArgType::OptText, "null", true},
      {"opt text absent", ArgType::OptText, nullptr, true},
      {"opt text number", ArgType::OptText, "1", false},
      {"flag", ArgType::Flag, "true", true},
      {"flag string", ArgType::Flag, R"("yes")", false},
      {"opt flag string", ArgType::OptFlag, R"("true")", false},
      {"number fraction", ArgType::Number, "2.5", true},
      {"number integer", ArgType::Number, "-3", true},
      {"number string", ArgType::Number, R"("2")", false},
      {"u8 max", ArgType::U8, "255", true},
      {"u8 over", ArgType::U8, "256", false},
      {"u8 negative", ArgType::U8, "-1", false},
      {"u32 max", ArgType::U32, "4294967295", true},
      {"u32 over", ArgType::U32, "4294967296", false},
      {"opt u32 negative", ArgType::OptU32, "-1", false},
      {"opt u32 fraction", ArgType::OptU32, "2.5", false},
      {"opt u32 zero", ArgType::OptU32, "0", true},
      {"i32 min", ArgType::I32, "-2147483648", true},
      {"i32 under", ArgType::I32, "-2147483649", false},
      {"opt i32 max", ArgType::OptI32, "2147483647", true},
      {"i64 min", ArgType::I64, "-9223372036854775808", true},
      {"i64 max", ArgType::I64, "9223372036854775807", true},
      {"i64 over", ArgType::I64, "9223372036854775808", false},
      {"i64 fraction", ArgType::I64, "2.5", false},
      {"i64 whole fraction", ArgType::I64, "5.0", false},
      {"i64 exponent", ArgType::I64, "1e3", false},
      {"i64 string", ArgType::OptI64, R"("500")", false},
      {"value null", ArgType::Value, "null", true},
      {"value object", ArgType::Value, R"({"a":1})", true},
      {"value absent", ArgType::Value, nullptr, false},
      {"opt value absent", ArgType::OptValue, nullptr, true},
      {"list", ArgType::TextList, R"(["a","b"])", true},
      {"list empty", ArgType::TextList, "[]", true},
      {"list with number", ArgType::OptTextList, R"(["a",7])", false},
      {"list not array", ArgType::TextList, R"("a")", false},
  };
  for (const TypeCase& c : cases) {
    const CommandSpec command("probe", {{"key", c.type}}, ignore);
    json args = json::object();
    // A null pointer leaves the key out of the object, whereas the text "null" stores a JSON null
    // under it.
    if (c.value) args["key"] = json::parse(c.value);
    const Status status = read_args(command, args);
    EXPECT_EQ(status.ok(), c.accepted) << c.name << ": " << (status.ok() ? "" : status.error());
  }
}

TEST(ReadArgs, MissingKeyText) {
  // app is declared first and is missing too, but an injected key is not looked for, so the
  // message is about url.
  const CommandSpec command("open_external", {arg::injected("app"), arg::text("url")}, ignore);
  const Status status = read_args(command, json::object());
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(),
            "invalid args `url` for command `open_external`: command open_external missing required key url");
}

TEST(ReadArgs, MismatchTextNamesKeyCommandAndValue) {
  const CommandSpec command("set_cost_budgets", {arg::opt_i64("daily_budget_cents")}, ignore);
  const Status status = read_args(command, json{{"daily_budget_cents", 2.5}});
  ASSERT_FALSE(status.ok());
  // The text carries the full signed 64-bit range and the offending value. It says nothing of the
  // key being optional, since a value was given.
  EXPECT_EQ(status.error(),
            "invalid args `daily_budget_cents` for command `set_cost_budgets`: expected an integer from "
            "-9223372036854775808 to 9223372036854775807, found the number 2.5");
}

TEST(ReadArgs, FirstFailureInDeclaredOrderWins) {
  const CommandSpec command("review", {arg::text("suggestion_id"), arg::text("action")}, ignore);
  // Both are wrong; the first declared key is the one reported.
  const Status status = read_args(command, json{{"action", 1}});
  ASSERT_FALSE(status.ok());
  // An exact match is not needed here: the key in backticks is enough to show which of the two
  // failures was reported.
  EXPECT_NE(status.error().find("`suggestion_id`"), std::string::npos) << status.error();
  EXPECT_NE(status.error().find("missing required key suggestion_id"), std::string::npos);
}

TEST(ReadArgs, InjectedKeysAreNeverReadFromThePage) {
  const CommandSpec command("start", {arg::injected("app"), arg::text("slug")}, ignore);
  // The 42 sent for app would suit few types, yet it does not fail the call, and leaving app out
  // makes no difference either.
  EXPECT_TRUE(read_args(command, json{{"slug", "x"}, {"app", 42}}).ok());
  EXPECT_TRUE(read_args(command, json{{"slug", "x"}}).ok());
}

}  // namespace
}  // namespace wexo::host
