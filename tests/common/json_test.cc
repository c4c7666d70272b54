// The shared member readers and the text helpers: which JSON types count,
// the fallbacks, values that are not objects, and the serialiser's failure.
#include "common/json.h"

#include <gtest/gtest.h>

#include "common/json_depth.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace wexo {
namespace {

// One member for each kind of JSON value, shared by the two member tests. The inner object repeats
// the key "text" with another value, so a lookup at the wrong level would show.
const json kRecord = {{"text", "value"},   {"empty", ""},       {"integer", 42},
                      {"unsigned", std::numeric_limits<std::uint64_t>::max()},
                      {"real", -2.5},      {"flag", true},      {"null", nullptr},
                      {"array", {1, 2}},   {"object", {{"text", "inner"}}}};

TEST(JsonMembers, TextMembersTakeOnlyStrings) {
  struct Case {
    const char* name;
    json value;
    const char* key;
    std::optional<std::string> found;  // find_text
    std::string member;                // text_member with the fallback "fb"
  };
  // An empty string counts as found and so does not bring in the fallback. A value that is not an
  // object behaves like an object without the key, and no exception is expected.
  const Case cases[] = {
      {"a string", kRecord, "text", "value", "value"},
      {"the empty string is a string", kRecord, "empty", "", ""},
      {"a missing key", kRecord, "absent", std::nullopt, "fb"},
      {"an integer", kRecord, "integer", std::nullopt, "fb"},
      {"a real", kRecord, "real", std::nullopt, "fb"},
      {"a boolean", kRecord, "flag", std::nullopt, "fb"},
      {"null", kRecord, "null", std::nullopt, "fb"},
      {"an array", kRecord, "array", std::nullopt, "fb"},
      {"an object", kRecord, "object", std::nullopt, "fb"},
      {"members are not searched in depth", kRecord["object"], "text", "inner", "inner"},
      {"an array is not an object", json::array({"text"}), "text", std::nullopt, "fb"},
      {"a string is not an object", json("text"), "text", std::nullopt, "fb"},
      {"null is not an object", json(nullptr), "text", std::nullopt, "fb"},
  };
  for (const Case& c : cases) {
    const auto found = find_text(c.value, c.key);
    EXPECT_EQ(found ? std::optional<std::string>(*found) : std::nullopt, c.found) << c.name;
    EXPECT_EQ(text_member(c.value, c.key, "fb"), c.member) << c.name;
    EXPECT_EQ(text_member(c.value, c.key), c.found.value_or("")) << c.name << ": the default fallback is empty";
  }
  const auto view = find_text(kRecord, "text");
  ASSERT_TRUE(view);
  // Equal addresses show that nothing was copied, so the view is good only as long as the JSON
  // value lives and its text is unchanged.
  EXPECT_EQ(view->data(), kRecord.at("text").get_ref<const std::string&>().data()) << "the view points into the value";
}

TEST(JsonMembers, NumberMembersTakeEveryKindOfNumber) {
  struct Case {
    const char* name;
    json value;
    const char* key;
    std::optional<double> found;  // find_number
    double member;                // number_member with the fallback 7
  };
  // The largest unsigned 64-bit integer has no exact double: it rounds to 2 to the 64th, and so
  // does the literal it is compared with. Text that looks like a number is not converted, so "42"
  // gives the fallback.
  const Case cases[] = {
      {"an integer", kRecord, "integer", 42.0, 42.0},
      {"an unsigned integer", kRecord, "unsigned", 18446744073709551615.0, 18446744073709551615.0},
      {"a real", kRecord, "real", -2.5, -2.5},
      {"a number written with an exponent", json::parse(R"({"n": 1e3})"), "n", 1000.0, 1000.0},
      {"a number as text", json{{"n", "42"}}, "n", std::nullopt, 7.0},
      {"a boolean", kRecord, "flag", std::nullopt, 7.0},
      {"null", kRecord, "null", std::nullopt, 7.0},
      {"a missing key", kRecord, "absent", std::nullopt, 7.0},
      {"an array is not an object", json::array({1}), "n", std::nullopt, 7.0},
      {"a number is not an object", json(3), "n", std::nullopt, 7.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_number(c.value, c.key), c.found) << c.name;
    EXPECT_EQ(number_member(c.value, c.key, 7), c.member) << c.name;
    EXPECT_EQ(number_member(c.value, c.key), c.found.value_or(0)) << c.name << ": the default fallback is 0";
  }
}

TEST(JsonText, CompactTextOrTheSerialisersMessage) {
  auto text = compact_text(json{{"b", 1}, {"a", {true, nullptr, "x y"}}});
  ASSERT_TRUE(text.ok()) << text.error();
  // The keys come out sorted, "a" before "b", although they were given the other way round.
  EXPECT_EQ(*text, R"({"a":[true,null,"x y"],"b":1})");
  text = compact_text(json("caf\xc3\xa9"));
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(*text, "\"caf\xc3\xa9\"");

  // A lone 0xFF byte can be held in a JSON value but not written out. The failure arrives as an
  // error result, not as an exception.
  text = compact_text(json{{"bad", std::string("\xff")}});
  ASSERT_FALSE(text.ok());
  EXPECT_NE(text.error().find("invalid UTF-8 byte"), std::string::npos) << text.error();
}

// The text "null" and broken text give the same answer, so a caller that must tell them apart
// needs parse_json, which reports the error.
TEST(JsonText, ParseOrNullGivesNullForTextThatIsNotJson) {
  const struct {
    const char* name;
    const char* text;
    json value;
  } cases[] = {
      {"an object", R"({"start": "21:00"})", json{{"start", "21:00"}}},
      {"an array", "[1, 2]", json::array({1, 2})},
      {"a string", R"("22-07")", json("22-07")},
      {"null itself", "null", json(nullptr)},
      {"broken JSON", "{22:00", json(nullptr)},
      {"the empty text", "", json(nullptr)},
      {"a value with text after it", "1 2", json(nullptr)},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_or_null(c.text), c.value) << c.name;
}

// For example, two levels of square brackets around 1 give [[1]].
std::string nested(std::size_t levels, char open, char close, std::string_view inner = "") {
  return std::string(levels, open) + std::string(inner) + std::string(levels, close);
}

// Every JSON text from outside goes through these two readers: a text nested
// deeper than the limit never becomes a value (whose copies and comparisons
// would overflow the stack), however deep it goes.
TEST(JsonText, TheReadersRefuseTextsNestedDeeperThanTheLimit) {
  // Built in a loop because the opening part of each level is several characters long, which
  // nested cannot repeat. The innermost value is 1.
  std::string deep_objects;
  for (int i = 0; i < 100'000; ++i) deep_objects += R"({"a":)";
  deep_objects += "1" + std::string(100'000, '}');
  // The limit itself is still allowed and one level more is not. Text that is both too deep and
  // cut short reports the depth, so that check comes before the missing end is noticed. Brackets
  // inside a string are text and do not count as levels.
  const struct {
    const char* name;
    std::string text;
    std::optional<std::string> error;  // nothing: parsed
  } cases[] = {
      {"at the limit", nested(kMaxJsonDepth, '[', ']'), std::nullopt},
      {"one level over", nested(kMaxJsonDepth + 1, '[', ']'), "nested deeper than 256 levels"},
      {"arrays 100,000 levels deep", nested(100'000, '[', ']'), "nested deeper than 256 levels"},
      {"arrays 400,000 levels deep", nested(400'000, '[', ']'), "nested deeper than 256 levels"},
      {"objects 100,000 levels deep", deep_objects, "nested deeper than 256 levels"},
      {"deep but cut short", std::string(400'000, '['), "nested deeper than 256 levels"},
      {"brackets in a string", "[\"" + std::string(400'000, '[') + "\"]", std::nullopt},
  };
  for (const auto& c : cases) {
    const Result<json> read = parse_json(c.text);
    EXPECT_EQ(read.ok(), !c.error) << c.name;
    if (c.error && !read.ok()) {
      EXPECT_EQ(read.error(), *c.error) << c.name;
    }
    // None of the accepted texts is itself null, so a null here can only mean that the text was
    // refused.
    EXPECT_EQ(parse_or_null(c.text).is_null(), c.error.has_value()) << c.name;
  }
  // An ordinary syntax error keeps the JSON library's own message, which sets it apart from the
  // depth error above.
  const Result<json> broken = parse_json("{22:00");
  ASSERT_FALSE(broken.ok());
  EXPECT_TRUE(broken.error().starts_with("[json.exception.parse_error.101]")) << broken.error();
}

}  // namespace
}  // namespace wexo
