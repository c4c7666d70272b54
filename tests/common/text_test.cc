// Masking keys, cutting snippets by characters and keeping secrets out.

#include <gtest/gtest.h>

#include "common/text.h"

#include "llm/config_store.h"

namespace wexo::llm {
namespace {

TEST(LlmText, MaskKeyCountsCharacters) {
  const std::string e = "\u00e9";       // two bytes
  const std::string euro = "\u20ac";    // three bytes
  const std::string face = "\U0001F600";  // four bytes
  struct Case {
    std::string key;
    std::string masked;
  };
  const Case cases[] = {
      {"", ""},
      {"a", "••••"},
      {"0123456789", "••••"},
      {"0123456789A", "0123••••789A"},
      {"sk-ant-api03-abcdefghijklmnop", "sk-a••••mnop"},
      {e + e + e + e + e + e + e + e + e + e, "••••"},
      {e + euro + face + "x" + "1234567" + face, e + euro + face + "x" + "••••" + "567" + face},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mask_key(c.key), c.masked) << c.key;
    if (c.masked != "••••" && !c.masked.empty()) {
      EXPECT_EQ(char_count(c.masked), 12u) << c.key;
    }
  }
}

TEST(LlmText, SnippetsCutBetweenCharacters) {
  EXPECT_EQ(snippet("abcdef", 3), "abc");
  EXPECT_EQ(snippet("\u20ac\u20ac\u20ac", 2), "\u20ac\u20ac");
  EXPECT_EQ(snippet("a\xff" "b", 2), "a\uFFFD");
  EXPECT_EQ(snippet("ab", 5), "ab");
}

TEST(LlmText, RedactMasksEveryWholeOccurrenceOfASecretLengthKey) {
  struct Case {
    const char* name;
    std::string text;
    std::string secret;
    std::string redacted;
  };
  const Case cases[] = {
      {"one-character key", "Incorrect API key provided", "e", "Incorrect API key provided"},
      {"seven characters", "key sk-1234 and sk-1234!", "sk-1234", "key sk-1234 and sk-1234!"},
      {"eight characters", "key sk-12345 and sk-12345!", "sk-12345", "key •••• and ••••!"},
      {"seven two-byte characters are fourteen bytes", "k \u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9",
       "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", "k \u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"},
      {"eight two-byte characters", "k \u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9",
       "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", "k ••••"},
      {"only a part of the key", "Incorrect API key provided: sk-proj-****cdef", "sk-proj-0123456789abcdef",
       "Incorrect API key provided: sk-proj-****cdef"},
      {"the key's beginning alone", "got sk-proj-0123", "sk-proj-0123456789abcdef", "got sk-proj-0123"},
      {"inside a longer word", "xsk-proj-0123456789abcdefx", "sk-proj-0123456789abcdef", "x••••x"},
      {"no overlaps, left to right", "aaaaaaaaaaaa", "aaaaaaaa", "••••aaaa"},
      {"empty key", "nothing", "", "nothing"},
  };
  for (const Case& c : cases) EXPECT_EQ(redact(c.text, c.secret), c.redacted) << c.name;
}

TEST(Text, SplitAtKeepsEmptyPieces) {
  struct Case {
    const char* text;
    const char* separator;
    std::vector<std::string_view> pieces;
  };
  const std::vector<Case> cases = {
      {"", ",", {""}},
      {"a", ",", {"a"}},
      {"a,,b", ",", {"a", "", "b"}},
      {",a,", ",", {"", "a", ""}},
      {"Food > Groceries > Fruit", " > ", {"Food", "Groceries", "Fruit"}},
      {"a>b", " > ", {"a>b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_at(c.text, c.separator), c.pieces) << c.text;
}

TEST(Text, EscapeHtmlWritesTheFiveSpecialCharacters) {
  EXPECT_EQ(escape_html(R"(<a href="x">Tom & Jerry's</a>)"), "&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt;");
  EXPECT_EQ(escape_html("&amp;"), "&amp;amp;");
  EXPECT_EQ(escape_html("plain \u00e9"), "plain \u00e9");
}

TEST(Text, TitleCaseWords) {
  struct Case {
    const char* name;
    std::string text;
    std::string title;
  };
  const Case cases[] = {
      {"two blanks", "STARBUCKS  COFFEE #123", "Starbucks Coffee #123"},
      {"apostrophe and hyphen", "o'reilly-AUTO", "O'reilly-auto"},
      {"lower case", "mcdonald's", "Mcdonald's"},
      {"leading digit", "7-ELEVEN", "7-eleven"},
      {"blanks only", "   ", ""},
      {"empty", "", ""},
      {"white space at the ends and inside", "\t hELLO\u00a0\u2003wORLD \n", "Hello World"},
      {"full lower case of the rest", "\u00c9COLE \u00c9T\u00c9", "\u00c9cole \u00c9t\u00e9"},
      {"sharp s becomes two letters", "\u00dfTRASSE", "SStrasse"},
      {"ligature becomes two letters", "\ufb01ne", "FIne"},
      {"digraph takes its upper-case form", "\u01c6ungla", "\u01c4ungla"},
      {"final sigma", "\u039f\u0394\u039f\u03a3", "\u039f\u03b4\u03bf\u03c2"},
      {"sigma judged within the rest alone", "\u0391\u03a3", "\u0391\u03c3"},
      {"uncased characters stay", "#123 $5", "#123 $5"},
      {"an ill-formed first byte stays", "\xff" "ABC", "\xff" "abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(title_case_words(c.text), c.title) << c.name;
}

}  // namespace
}  // namespace wexo::llm
