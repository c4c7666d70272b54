// Taking the text out of model replies: every rule of the two reply kinds
// and of content parts, in its order.
#include "llm/reply_text.h"

#include <gtest/gtest.h>

#include <optional>

namespace wexo::llm {
namespace {

// Feeds JSON replies to the two reply extractors and to join_text_parts and compares the text that
// comes out. Each row is parsed, passed to one function and matched against an optional, where
// nullopt means no usable text was found. The rows also fix precedence, since a reply may hold
// several candidates and a blank one must give way to the next. The expected texts are trimmed at
// both ends.
struct ReplyCase {
  const char* name;
  const char* reply;  // JSON
  std::optional<std::string> text;
};

TEST(ReplyText, Anthropic) {
  // Each block is trimmed before joining with a newline: "  one " and "two\n" give "one\ntwo".
  // Tool input counts only when no text is left; objects and arrays are dumped compactly with
  // sorted keys, so {"b":1,"a":[2]} becomes {"a":[2],"b":1}. Numbers are skipped as text and as
  // input.
  const ReplyCase cases[] = {
      {"text blocks joined", R"({"content":[{"type":"text","text":"  one "},{"type":"text","text":"two\n"}]})",
       "one\ntwo"},
      {"blank text then tool input object", R"({"content":[{"text":"  "},{"type":"tool_use","input":{"b":1,"a":[2]}}]})",
       R"({"a":[2],"b":1})"},
      {"string input", R"({"content":[{"input":"  raw  "}]})", "raw"},
      {"array input", R"({"content":[{"input":[1,"x"]}]})", R"([1,"x"])"},
      {"text wins over input", R"({"content":[{"text":"t","input":{"a":1}}]})", "t"},
      {"unicode white space trimmed", "{\"content\":[{\"text\":\"\u3000\u00a0hi\u2029\"}]}", "hi"},
      {"empty content", R"({"content":[]})", std::nullopt},
      {"only blank texts", R"({"content":[{"text":" "},{"text":"\t\n"}]})", std::nullopt},
      {"blank input and numbers", R"({"content":[{"input":"  "},{"text":5},{"input":7}]})", std::nullopt},
      {"content not an array", R"({"content":"hello"})", std::nullopt},
      {"not an object", R"([1,2])", std::nullopt},
  };
  // A row that is not valid JSON makes parse throw and ends the test, so it cannot pass as a
  // nullopt case.
  for (const ReplyCase& c : cases) EXPECT_EQ(extract_anthropic_content(json::parse(c.reply)), c.text) << c.name;
}

TEST(ReplyText, OpenAiCompatible) {
  // A non-empty choices array is required before any other place is looked at, output_text
  // included. Arguments are returned as trimmed text, not as parsed JSON. In the output row the
  // plain string "x" and the blank part give nothing, so the third entry supplies "found".
  const ReplyCase cases[] = {
      {"message content", R"({"choices":[{"message":{"content":"  hello  "}}]})", "hello"},
      {"content parts", R"({"choices":[{"message":{"content":["a",{"text":"b"},{"text":{"value":"c"}},{"value":"d"}]}}]})",
       "a\nb\nc\nd"},
      {"null content, tool call arguments",
       R"({"choices":[{"message":{"content":null,"tool_calls":[{"function":{"arguments":" {\"x\":1} "}}]}}]})",
       R"({"x":1})"},
      {"function call arguments", R"({"choices":[{"message":{"function_call":{"arguments":"args"}}}]})", "args"},
      {"choice text", R"({"choices":[{"text":" legacy "}]})", "legacy"},
      {"top-level output_text", R"({"choices":[{}],"output_text":"top"})", "top"},
      {"response output_text", R"({"choices":[{}],"response":{"output_text":"inner"}})", "inner"},
      {"output parts, first with text",
       R"({"choices":[{}],"output":[{"content":"x"},{"content":[{"text":" "}]},{"content":[{"text":"found"}]}]})",
       "found"},
      {"message reasoning", R"({"choices":[{"message":{"reasoning_content":"thought"}}]})", "thought"},
      {"choice reasoning", R"({"choices":[{"reasoning_content":"later"}]})", "later"},
      {"content wins over reasoning", R"({"choices":[{"message":{"content":"c","reasoning_content":"r"}}]})", "c"},
      {"blank content falls through to tool call",
       R"({"choices":[{"message":{"content":"  ","tool_calls":[{"function":{"arguments":"t"}}]}}]})", "t"},
      {"parts without text fall through", R"({"choices":[{"message":{"content":[{"x":1}]},"text":"t"}]})", "t"},
      {"no choices, even with output_text", R"({"output_text":"ignored"})", std::nullopt},
      {"empty choices", R"({"choices":[],"output_text":"ignored"})", std::nullopt},
      {"nothing usable", R"({"choices":[{"message":{"content":"","tool_calls":[]}}]})", std::nullopt},
  };
  for (const ReplyCase& c : cases) EXPECT_EQ(extract_openai_compat_content(json::parse(c.reply)), c.text) << c.name;
}

TEST(ReplyText, JoinTextParts) {
  // Parts are trimmed and joined by newlines, and skipped ones leave no empty line: " ", an empty
  // text, 3 and null vanish, so only "x" remains. Within one part, text is preferred to value.
  const ReplyCase cases[] = {
      {"all four forms in order", R"(["s",{"text":"t"},{"text":{"value":"v"}},{"value":"w"}])", "s\nt\nv\nw"},
      {"part text wins over value", R"([{"text":"t","value":"w"}])", "t"},
      {"blank parts skipped", R"([" ",{"text":""},3,null,{"text":{"value":" x "}}])", "x"},
      {"nothing", R"([" ",{}])", std::nullopt},
      {"not an array", R"({"text":"t"})", std::nullopt},
  };
  for (const ReplyCase& c : cases) EXPECT_EQ(join_text_parts(json::parse(c.reply)), c.text) << c.name;
}

}  // namespace
}  // namespace wexo::llm
