// The pure parts of the merchant logos: the domain key and the host-name
// rule, the choice of one image among a brand's logos, the accepted image
// types and the data URL.
#include <gtest/gtest.h>

#include "teller/merchant_intel/logo_service.h"
#include "teller/merchant_intel/logos.h"

namespace wexo::teller::merchant_intel {
namespace {

// Width and height are taken as json, so a row can give null, zero, negative or fractional sizes
// as a brand reply might.
json format(const std::string& src, const std::string& fmt, json width, json height) {
  return {{"src", src}, {"format", fmt}, {"width", std::move(width)}, {"height", std::move(height)}};
}

json logo_of(const std::string& type, json formats) { return {{"type", type}, {"formats", std::move(formats)}}; }

TEST(LogoChoice, BestFormatFollowsThePngAndSizeRules) {
  struct Case {
    const char* name;
    json formats;
    std::optional<std::string> chosen;
  };
  // The tie row fixes how two sizes are compared. 100 by 100 and 100 by 90 count as equal, so the
  // shorter side and the area cannot be the measure: either would make the second the smaller one
  // and choose it. An unknown size is not treated as a small one: 31 is skipped, yet the jpeg of 0
  // by 0 is still chosen when nothing better is there.
  const Case cases[] = {
      {"png beats svg, then the smaller png of at least 64",
       json::array({format("svg", "svg", nullptr, nullptr), format("big", "png", 400, 400),
                    format("mid", "png", 128, 64)}),
       "mid"},
      {"a 16 by 16 png alone is skipped", json::array({format("tiny", "png", 16, 16)}), std::nullopt},
      {"a png wins over a large jpeg", json::array({format("jpg", "jpeg", 500, 500), format("png", "png", 48, 48)}),
       "png"},
      {"a png without size gives way to a sized one",
       json::array({format("nosize", "png", 0, 0), format("sized", "png", 200, 100)}), "sized"},
      {"an earlier entry wins a tie", json::array({format("first", "png", 100, 100), format("second", "png", 100, 90)}),
       "first"},
      {"below 64 the first entry stays", json::array({format("a", "png", 40, 40), format("b", "png", 50, 50)}), "a"},
      {"negative and fractional sizes count as none",
       json::array({format("neg", "png", -5, 2.5), format("b", "png", 80, 80)}), "b"},
      {"an entry without src is skipped", json::array({format("", "png", 100, 100), format("b", "jpeg", 0, 0)}), "b"},
      {"a size of 31 is skipped, 32 is not",
       json::array({format("s31", "png", 31, 31), format("s32", "png", 32, 32)}), "s32"},
      {"no formats", json::array(), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(best_format_url(logo_of("icon", c.formats)), c.chosen) << c.name;
  }
  // A formats member of the wrong type gives no URL and must not throw, since the value comes from
  // a reply.
  EXPECT_EQ(best_format_url(json{{"formats", "not a list"}}), std::nullopt);
}

TEST(LogoChoice, IconComesFirstThenLogoThenSymbolThenAnyType) {
  const json one = json::array({format("x", "png", 100, 100)});
  // The logo entry stands before the icon, so "icon" can only come from the order of types, not
  // from the order in the list.
  const json brand = {{"logos", json::array({logo_of("logo", json::array({format("logo", "png", 100, 100)})),
                                             logo_of("icon", json::array({format("icon", "png", 100, 100)}))})}};
  EXPECT_EQ(choose_logo_url(brand), "icon");

  // The icon's one image is 8 by 8, under the limit of 32, so the icon yields nothing. The entry
  // without a type is then reached by the last step, which tries any type.
  const json untyped = {{"logos", json::array({json{{"formats", json::array({format("other", "png", 100, 100)})}},
                                               logo_of("icon", json::array({format("tiny", "png", 8, 8)}))})}};
  EXPECT_EQ(choose_logo_url(untyped), "other") << "the icon gives no URL, so any type is tried";
  EXPECT_EQ(choose_logo_url(json{{"logos", "none"}}), std::nullopt);
  EXPECT_EQ(choose_logo_url(json{{"logos", json::array()}}), std::nullopt);
}

TEST(LogoChoice, TheDomainKeyIsTrimmedLowerCaseAndMustBeAHostName) {
  EXPECT_EQ(logo_domain_key("  Netflix.COM \t"), "netflix.com");
  struct Case {
    const char* name;
    std::string key;
    bool host;
  };
  // A label may have 63 characters but not 64. The non-ASCII literal is split in two because the
  // "c" of "cher" is a hex digit and would otherwise be read as part of the escape before it.
  const Case cases[] = {
      {"plain", "netflix.com", true},
      {"hyphens and digits", "my-bank-24.co.uk", true},
      {"single label", "localhost", true},
      {"slash", "netflix.com/../admin", false},
      {"query", "netflix.com?x=1", false},
      {"at sign", "user@netflix.com", false},
      {"port", "netflix.com:8443", false},
      {"empty label", "netflix..com", false},
      {"leading dot", ".netflix.com", false},
      {"leading hyphen", "-bad.com", false},
      {"blank inside", "net flix.com", false},
      {"non-ascii", "b\xc3\xbc" "cher.de", false},
      {"label of 64", std::string(64, 'a') + ".com", false},
      {"label of 63", std::string(63, 'a') + ".com", true},
      {"empty", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_dns_host_name(c.key), c.host) << c.name;
}

TEST(LogoChoice, OnlyFourImageTypesAreAccepted) {
  struct Case {
    const char* name;
    std::optional<std::string> header;
    std::optional<std::string> type;
  };
  // An absent header and an empty one differ: the first means png, the second is refused. A value
  // with a control character is treated as absent, so "text/html" followed by byte 1 gives png and
  // not a refusal.
  const Case cases[] = {
      {"no header means png", std::nullopt, "image/png"},
      {"jpeg", "image/jpeg", "image/jpeg"},
      {"parameters and case", "Image/WebP; q=1", "image/webp"},
      {"gif", "image/gif", "image/gif"},
      {"svg refused", "image/svg+xml", std::nullopt},
      {"html refused", "text/html", std::nullopt},
      {"empty header refused", "", std::nullopt},
      {"control characters count as no header", "text/html\x01", "image/png"},
  };
  for (const Case& c : cases) {
    net::HttpResponse response;
    // The header is added only when the row has one, which keeps "absent" apart from "present but
    // empty".
    if (c.header) response.headers.push_back({"Content-Type", *c.header});
    EXPECT_EQ(accepted_image_type(response), c.type) << c.name;
  }
}

TEST(LogoChoice, DataUrlIsPaddedBase64) {
  // The four bytes 89 50 4E 47 show the padding: the first three encode to "iVBO", and the one
  // left over becomes "Rw==".
  EXPECT_EQ(logo_data_url("\x89PNG", "image/png"), "data:image/png;base64,iVBORw==");
}

}  // namespace
}  // namespace wexo::teller::merchant_intel
