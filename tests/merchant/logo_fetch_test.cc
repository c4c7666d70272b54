// get_merchant_logo against a fake logo service and image host on
// 127.0.0.1 over TLS (one server for both, trusted through the test CA):
// the data URL, one fetch per domain, what marks a domain for good, for an
// hour or not at all, and the download rules (https only, also after redirects;
// a size cap; accepted types; host-name keys).
#include <gtest/gtest.h>

#include <string>

#include "net/download_guard.h"
#include "support/fake_https_server.h"
#include "teller/cache/logos.h"
#include "teller/merchant_intel/logos.h"
#include "teller/store_fixture.h"
#include "vault/vault.h"

namespace wexo::teller::merchant_intel {
namespace {

using testing::FakeHttpsServer;
using testing::FakeReply;

constexpr const char* kApiKey = "bf-test-key-0123";
// The eight bytes of the PNG signature, then plain text. The tests compare bytes, so no picture
// that can be decoded is needed.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";

// One fake server for the whole test program: settings are read once per
// process, so its address is written to settings.json once.
FakeHttpsServer& service() {
  // The static is initialised once, on the first call. The server is never deleted, so it stays up
  // until the process ends, whatever the order in which the tests run.
  static FakeHttpsServer* server = [] {
    auto* s = new FakeHttpsServer();
    testing::use_test_settings({{"merchant.logo_origin", s->origin()}, {"net.allow_private_downloads", true}});
    vault::init();
    return s;
  }();
  return *server;
}

class LogoFetch : public ::testing::Test {
 protected:
  // The server comes first because its first call also initialises the vault that the next line
  // writes to. The key is stored again before each test, since one test deletes it. Server and
  // request log are shared by the tests, which is why they use different domains: a reused domain
  // would upset the exact request counts.
  void SetUp() override {
    service();
    ASSERT_TRUE(vault::set(kLogoApiKeyName, kApiKey).ok());
  }

  // A brand reply whose one icon is `image_path` on the fake server.
  json brand_with_image(const std::string& image_path) const {
    // The src is an absolute address, as the image is fetched from wherever the brand reply
    // points. At 128 by 128 the png passes the size rules, so the choice of image never decides
    // the outcome of these tests.
    return {{"logos", json::array({{{"type", "icon"},
                                    {"formats", json::array({{{"src", service().origin() + image_path},
                                                              {"format", "png"},
                                                              {"width", 128},
                                                              {"height", 128}}})}}})}};
  }

  void script_brand(const std::string& domain, FakeReply reply) { service().script("/v2/brands/" + domain, reply); }

  // Scripts both hops of one lookup: the brand reply that names the image, then the image itself.
  void script_brand_image(const std::string& domain, const std::string& image_path, FakeReply image) {
    script_brand(domain, {.body = brand_with_image(image_path).dump()});
    service().script(image_path, std::move(image));
  }

  // Counts requests whose whole target equals `path`; one with a query string added would not be
  // counted.
  std::size_t requests_to(const std::string& path) const {
    std::size_t n = 0;
    for (const auto& r : service().requests()) n += r.target == path;
    return n;
  }
};

TEST_F(LogoFetch, LogoComesBackAsDataUrlAndIsFetchedOncePerDomain) {
  script_brand_image("acme.com", "/img/acme.png", {.headers = {{"Content-Type", "image/png"}}, .body = kPng});
  const json expected = {{"found", true}, {"url", logo_data_url(kPng, "image/png")}};
  // The padded, mixed-case spelling is reduced to the key "acme.com". Both calls therefore share
  // one cache entry, and each of the two paths is requested once.
  EXPECT_EQ(get_merchant_logo("  ACME.com "), expected);
  EXPECT_EQ(get_merchant_logo("acme.com"), expected) << "the second answer comes from the cache";
  EXPECT_EQ(requests_to("/v2/brands/acme.com"), 1u);
  EXPECT_EQ(requests_to("/img/acme.png"), 1u);
  for (const auto& r : service().requests()) {
    if (r.target == "/v2/brands/acme.com") {
      EXPECT_EQ(r.header("Authorization"), std::string("Bearer ") + kApiKey);
    } else if (r.target == "/img/acme.png") {
      EXPECT_EQ(r.header("Authorization"), "") << "the key goes to the service only";
    }
  }
}

TEST_F(LogoFetch, ImageWithoutContentTypeIsPng) {
  script_brand_image("plain.com", "/img/plain", {.body = kPng});
  EXPECT_EQ(get_merchant_logo("plain.com")["url"], logo_data_url(kPng, "image/png"));
}

// The mark a domain's row carries: "none", "lasting" (not found, or a
// refused image) or "passing" (a failing service: an hour).
std::string mark_of(const std::string& domain) {
  // This is asked first, so the query below runs only for a domain that counts as cached.
  if (!cache::is_logo_cached(domain)) return "none";
  const std::string kind = testing::store_text("SELECT not_found FROM merchant_logos WHERE domain = '" + domain + "'");
  // The column holds 1 for a lasting mark and 2 for a passing one. Another value is returned as it
  // stands, so a failed expectation shows what was stored.
  return kind == "1" ? "lasting" : kind == "2" ? "passing" : kind;
}

TEST_F(LogoFetch, WhatTheBrandReplySaysMarksTheDomain) {
  struct Case {
    const char* name;
    std::string domain;
    FakeReply brand;
    const char* mark;
  };
  // A mark depends on whether the service gave a usable answer. A 404 or an empty logo list is an
  // answer about the brand and lasts. Server errors, a refused key and a body that is not JSON say
  // nothing about the brand and pass. A dropped connection leaves no row at all.
  const Case cases[] = {
      {"brand 404", "unknown.com", {.status = 404, .body = "{}"}, "lasting"},
      {"brand without logos", "nologos.com", {.body = R"({"logos": []})"}, "lasting"},
      {"brand 500", "flaky.com", {.status = 500, .body = "oops"}, "passing"},
      {"brand 503", "busy.com", {.status = 503, .body = "later"}, "passing"},
      {"brand 401", "badkey.com", {.status = 401, .body = "{}"}, "passing"},
      {"brand not JSON", "garbled.com", {.body = "<html>"}, "passing"},
      {"connection dropped", "dropped.com", {.ending = FakeReply::Ending::CloseWithoutReply}, "none"},
  };
  for (const Case& c : cases) {
    script_brand(c.domain, c.brand);
    EXPECT_EQ(get_merchant_logo(c.domain), (json{{"found", false}})) << c.name;
    EXPECT_EQ(mark_of(c.domain), c.mark) << c.name;
    // A reply is made ready for a second request, which should come only from an unmarked domain.
    // For "dropped.com" the count of 2 also shows that one lookup does not retry by itself: one
    // request belongs to each call.
    script_brand(c.domain, {.status = 404});
    (void)get_merchant_logo(c.domain);
    const bool marked = std::string(c.mark) != "none";
    EXPECT_EQ(requests_to("/v2/brands/" + c.domain), marked ? 1u : 2u) << c.name << ": asked again unless marked";
  }
}

TEST_F(LogoFetch, WhatTheImageSaysMarksTheDomain) {
  // One byte more than 1 MiB, 1,048,577 in all. The row sends it as image/png, an accepted type,
  // so the size alone can cause the refusal.
  const std::string big(1024 * 1024 + 1, 'x');
  struct Case {
    const char* name;
    std::string domain;
    FakeReply image;
    const char* mark;
  };
  // Here too the answer decides: an oversized body, a refused type or a 404 concerns this image
  // and lasts, while a 500 passes. The redirect to plain http is stopped by the address rule and
  // leaves the domain unmarked, so the next call starts again from the brand.
  const Case cases[] = {
      {"larger than the cap", "huge.com", {.headers = {{"Content-Type", "image/png"}}, .body = big}, "lasting"},
      {"html", "html.com", {.headers = {{"Content-Type", "text/html"}}, .body = "<script>x</script>"}, "lasting"},
      {"svg", "svg.com", {.headers = {{"Content-Type", "image/svg+xml"}}, .body = "<svg/>"}, "lasting"},
      {"image 404", "gone.com", {.status = 404}, "lasting"},
      {"image 500", "img500.com", {.status = 500}, "passing"},
      {"redirect to plain http", "downgrade.com",
       {.status = 302, .headers = {{"Location", "http://127.0.0.1:" + std::to_string(service().port()) + "/x.png"}}},
       "none"},
  };
  for (const Case& c : cases) {
    script_brand_image(c.domain, "/img/" + c.domain, c.image);
    EXPECT_EQ(get_merchant_logo(c.domain), (json{{"found", false}})) << c.name;
    EXPECT_EQ(mark_of(c.domain), c.mark) << c.name;
    // Both replies are scripted again because an unmarked domain repeats the whole lookup, brand
    // request included, before it reaches the image.
    script_brand_image(c.domain, "/img/" + c.domain, c.image);
    (void)get_merchant_logo(c.domain);
    const bool marked = std::string(c.mark) != "none";
    EXPECT_EQ(requests_to("/img/" + c.domain), marked ? 1u : 2u) << c.name << ": downloaded again unless marked";
  }
  EXPECT_EQ(requests_to("/x.png"), 0u) << "the plain-http hop is never made";
}

// A failing service is asked again once its mark is an hour old.
TEST_F(LogoFetch, APassingMarkIsAskedAgainAfterAnHour) {
  script_brand("recovers.com", {.status = 502, .body = "bad gateway"});
  EXPECT_EQ(get_merchant_logo("recovers.com"), (json{{"found", false}}));
  // The row is aged by 61 minutes, just past the hour, in place of waiting. Only the time changes;
  // the mark itself stays, so the second lookup must go by its age.
  testing::store_exec(
      "UPDATE merchant_logos SET fetched_at = datetime('now', '-61 minutes') WHERE domain = 'recovers.com'");
  script_brand_image("recovers.com", "/img/recovers.png", {.headers = {{"Content-Type", "image/png"}}, .body = kPng});
  EXPECT_EQ(get_merchant_logo("recovers.com"), (json{{"found", true}, {"url", logo_data_url(kPng, "image/png")}}));
  // One request for the 502 and one after the mark ran out.
  EXPECT_EQ(requests_to("/v2/brands/recovers.com"), 2u);
}

TEST_F(LogoFetch, HttpsRedirectsAreFollowed) {
  // The Location is a bare path, so it has to be resolved against the address of the image and
  // stays on https. The type comes from the last reply: the brand calls the image png, but the
  // data URL says image/gif.
  script_brand_image("moved.com", "/img/old.png", {.status = 301, .headers = {{"Location", "/img/new.png"}}});
  service().script("/img/new.png", {.headers = {{"Content-Type", "image/gif"}}, .body = "GIF89a"});
  EXPECT_EQ(get_merchant_logo("moved.com"), (json{{"found", true}, {"url", logo_data_url("GIF89a", "image/gif")}}));
}

TEST_F(LogoFetch, ImageAddressThatIsNotHttpsIsNeverFetched) {
  const json brand = {{"logos", json::array({{{"type", "icon"},
                                              {"formats", json::array({{{"src", "file:///etc/passwd"},
                                                                        {"format", "png"}}})}}})}};
  script_brand("files.com", {.body = brand.dump()});
  EXPECT_EQ(get_merchant_logo("files.com"), (json{{"found", false}}));
  // No mark is left, just as with the redirect to plain http: a refused address does not count as
  // an answer about the brand.
  EXPECT_FALSE(cache::is_logo_cached("files.com"));
}

TEST_F(LogoFetch, DomainThatIsNoHostNameSendsNothing) {
  const std::size_t before = service().requests().size();
  // The first two are empty after trimming. The others hold a slash, a question mark, a hash or a
  // blank; the first three of these characters would change the path of the brand request if the
  // text were put into it.
  for (const char* domain : {"", "   ", "a.com/../../v2/other", "a.com?x", "evil.com#frag", "a b.com"}) {
    EXPECT_EQ(get_merchant_logo(domain), (json{{"found", false}})) << domain;
  }
  EXPECT_EQ(service().requests().size(), before);
}

TEST_F(LogoFetch, MissingKeyAsksNothingAndMarksNothing) {
  ASSERT_TRUE(vault::delete_key(kLogoApiKeyName).ok());
  EXPECT_EQ(get_merchant_logo("keyless.com"), (json{{"found", false}}));
  EXPECT_FALSE(cache::is_logo_cached("keyless.com"));
  EXPECT_EQ(requests_to("/v2/brands/keyless.com"), 0u);

  // With the key back, the same domain is looked up in full. This works only because the call
  // without a key left no mark behind.
  ASSERT_TRUE(vault::set(kLogoApiKeyName, kApiKey).ok());
  script_brand_image("keyless.com", "/img/keyless.png", {.body = kPng});
  EXPECT_EQ(get_merchant_logo("keyless.com")["found"], true) << "asked once a key is stored";
}

TEST_F(LogoFetch, MarkedDomainIsNotAskedAgainAfterAKeyIsAdded) {
  // The mark is written straight to the cache while SetUp has already stored a key, so nothing but
  // the mark can hold the request back.
  cache::cache_logo_not_found("marked.com");
  EXPECT_EQ(get_merchant_logo("marked.com"), (json{{"found", false}}));
  EXPECT_EQ(requests_to("/v2/brands/marked.com"), 0u);
}

TEST_F(LogoFetch, BrandStatusIsLogged) {
  // The capture has to exist before the lookup, or the line it looks for would be missed.
  testing::LogCapture logs;
  script_brand("logged.com", {.status = 404});
  (void)get_merchant_logo("logged.com");
  EXPECT_EQ(logs.messages("[BrandFetch] logged.com"), std::vector<std::string>{"[BrandFetch] logged.com: HTTP 404 Not Found"});
  for (const auto& event : logs.events()) EXPECT_EQ(event.message.find(kApiKey), std::string::npos) << event.message;
}

// The address rule itself, with the setting off.
net::Resolver resolves_to(const char* address) {
  // The returned lambda captures nothing and reads this static, so a resolver answers with the
  // address of the latest call to this function. Use one at a time; two held together would both
  // give the later address.
  static std::string answer;
  answer = address;
  // The host name is ignored and no DNS query is made. The address must be a valid IP literal, as
  // the parse result is dereferenced unchecked.
  return [](std::string_view) -> Result<std::vector<net::IpAddress>> { return std::vector{*net::parse_ip(answer)}; };
}

TEST(LogoDownloadGuard, PrivateAndLoopbackAddressesAreRefusedUnlessAllowed) {
  struct Case {
    const char* name;
    const char* url;
    const char* address;
    bool allow_private;
    bool ok;
  };
  // The mapped row is loopback written as an IPv6 address and must be refused like 127.0.0.1. The
  // last two rows show that the two rules are separate: allowing private addresses lifts the
  // address rule but never the demand for https.
  const Case cases[] = {
      {"public", "https://cdn.example/x.png", "93.184.216.34", false, true},
      {"loopback", "https://cdn.example/x.png", "127.0.0.1", false, false},
      {"private", "https://cdn.example/x.png", "10.1.2.3", false, false},
      {"link-local", "https://cdn.example/x.png", "169.254.169.254", false, false},
      {"mapped loopback", "https://cdn.example/x.png", "::ffff:127.0.0.1", false, false},
      {"loopback allowed", "https://cdn.example/x.png", "127.0.0.1", true, true},
      {"plain http", "http://cdn.example/x.png", "93.184.216.34", false, false},
      {"plain http even when private is allowed", "http://cdn.example/x.png", "127.0.0.1", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(net::checked_download_addresses(c.url, c.allow_private, resolves_to(c.address)).ok(), c.ok) << c.name;
  }
}

}  // namespace
}  // namespace wexo::teller::merchant_intel
