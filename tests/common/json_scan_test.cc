// The member scanners read JSON texts as the JSON library does, without
// building values: which elements and members count, repeated keys, and
// texts that are not JSON objects.
#include "common/json_scan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"

namespace wexo {
namespace {

using Texts = std::vector<std::string>;
using Members = std::vector<std::optional<std::string>>;

// No value means that the text has no usable array under the key, which differs from an empty
// list, the result for an array without elements.
TEST(JsonScan, ArrayMemberElements) {
  struct Case {
    const char* name;
    const char* text;
    std::optional<Texts> fields;
  };
  // An element that is not a text still takes its place as an empty one, so positions in the
  // result match those in the array. The first occurrence of the key decides even if it has the
  // wrong type. A complete array does not count when the rest of the text is broken, as with the
  // stray x after the closing brace.
  const Case cases[] = {
      {"texts", R"({"fields":["a","b \"q\"","\u00e9\n"],"headers":["x"]})", Texts{"a", "b \"q\"", "\u00e9\n"}},
      {"other elements are empty texts", R"({"fields":[1,"x",null,true,{"a":"b"},["c"],-2.5]})",
       Texts{"", "x", "", "", "", "", ""}},
      {"an empty array", R"({"fields":[]})", Texts{}},
      {"after another member", R"({"a":{"fields":["inner"]},"fields":["outer"]})", Texts{"outer"}},
      {"a nested member of the name does not count", R"({"a":{"fields":["inner"]}})", std::nullopt},
      {"the first of a repeated key", R"({"fields":["first"],"fields":["second"]})", Texts{"first"}},
      {"a first value that is no array", R"({"fields":"a","fields":["second"]})", std::nullopt},
      {"missing", R"({"headers":["x"]})", std::nullopt},
      {"not an array", R"({"fields":"a"})", std::nullopt},
      {"not an object", R"([{"fields":["a"]}])", std::nullopt},
      {"a string", R"("fields")", std::nullopt},
      {"not JSON", R"({"fields":["a")", std::nullopt},
      {"trailing text", R"({"fields":["a"]} x)", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(scan_text_array_member(c.text, "fields"), c.fields) << c.name;
}

TEST(JsonScan, TextMembers) {
  // Results come in the order of these keys and not in that of the text: the first case has amount
  // before date, yet date fills the first slot.
  constexpr std::string_view kKeys[] = {"date", "amount", "description"};
  struct Case {
    const char* name;
    const char* text;
    Members members;
  };
  // An empty text is a found value, unlike a missing member or one of another type. In the last
  // case the date has been read in full before the closing brace turns out to be missing, and it
  // must still be dropped.
  const Case cases[] = {
      {"all texts", R"({"amount":"-1.00","date":"2024-01-02","description":"d \"x\"","other":"o"})",
       Members{"2024-01-02", "-1.00", "d \"x\""}},
      {"other types are nothing", R"({"date":5,"amount":null,"description":{"date":"inner"}})",
       Members{std::nullopt, std::nullopt, std::nullopt}},
      {"an array value", R"({"date":["2024-01-02"],"amount":"1"})", Members{std::nullopt, "1", std::nullopt}},
      {"the empty text", R"({"date":""})", Members{"", std::nullopt, std::nullopt}},
      {"the first of a repeated key", R"({"date":"first","date":"second"})",
       Members{"first", std::nullopt, std::nullopt}},
      {"a first value that is no text", R"({"date":1,"date":"second"})",
       Members{std::nullopt, std::nullopt, std::nullopt}},
      {"nested members do not count", R"({"x":{"date":"inner"},"amount":"2"})",
       Members{std::nullopt, "2", std::nullopt}},
      {"not an object", R"(["2024-01-02"])", Members{std::nullopt, std::nullopt, std::nullopt}},
      {"not JSON", R"({"date":"2024-01-02")", Members{std::nullopt, std::nullopt, std::nullopt}},
  };
  for (const Case& c : cases) EXPECT_EQ(scan_text_members(c.text, kKeys), c.members) << c.name;
}

// The writer's output is what the JSON library writes for the same text,
// for every byte that needs care.
TEST(JsonScan, StringWriterMatchesTheLibrary) {
  std::vector<std::string> texts = {"", "plain", "\"quoted\" \\ back/slash",
                                    "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\x7F"};
  // Covers all 32 control characters, NUL included. Each is added as a single char, because a C
  // string would end at the NUL.
  for (int c = 0; c < 0x20; ++c) texts.push_back(std::string("a") + static_cast<char>(c) + "b");
  for (const std::string& text : texts) {
    // The leading x shows that the writer appends to what is already there instead of replacing
    // it.
    std::string out = "x";
    ASSERT_TRUE(append_json_string(out, text)) << json(text).dump();
    EXPECT_EQ(out, "x" + json(text).dump());
  }
  // A byte that never occurs in UTF-8, an overlong form, an encoded surrogate, a sequence cut
  // short and a stray continuation byte. The last follows valid text, so a writer that had already
  // copied "ok " would have to take it back to leave the output unchanged.
  for (const char* bad : {"\xFF", "\xC0\xAF", "\xED\xA0\x80", "\xE2\x82", "ok \x80"}) {
    std::string out = "x";
    EXPECT_FALSE(append_json_string(out, bad));
    EXPECT_EQ(out, "x") << "unchanged";
  }
}

}  // namespace
}  // namespace wexo
