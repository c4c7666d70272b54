// The update check against a fake update server over TLS on 127.0.0.1.
#include "host/updater/check.h"

#include <gtest/gtest.h>

#include "support/fake_https_server.h"

namespace wexo::host::updater {
namespace {

using testing::FakeHttpsServer;

// Holds exactly one platform entry, so passing another platform gives a manifest that is well
// formed but has nothing for linux-x86_64.
json manifest(const std::string& version, const std::string& platform = "linux-x86_64") {
  return {{"version", version},
          {"notes", "What is new"},
          {"pub_date", "2026-12-01T10:00:00Z"},
          {"platforms", {{platform, {{"url", "https://127.0.0.1/wexo-shell"}, {"signature", "c2lnbmF0dXJl"}}}}}};
}

class UpdateCheck : public ::testing::Test {
 protected:
  void SetUp() override { testing::use_test_settings(); }

  // Scripts the reply before the request is made, then checks as an installed 1.3.0 on
  // linux-x86_64, so cases differ only in what the server answers. The result has three outcomes:
  // an error when the check failed, an empty optional when there is nothing to install, and
  // otherwise the update.
  Result<std::optional<AvailableUpdate>> check_with(testing::FakeReply reply) {
    server_.script("/update.json", std::move(reply));
    return check_for_update(endpoint(), "1.3.0", "linux-x86_64");
  }
  std::string endpoint() const { return server_.origin() + "/update.json"; }

  FakeHttpsServer server_;
};

// Only the first six characters are compared, because the architecture after them depends on the
// build.
TEST_F(UpdateCheck, ThisBuildHasAPlatformKey) { EXPECT_EQ(this_platform().substr(0, 6), "linux-"); }

TEST_F(UpdateCheck, ANewerVersionIsAnswered) {
  const auto found = check_with({.body = manifest("1.4.0").dump()});
  ASSERT_TRUE(found.ok()) << found.error();
  ASSERT_TRUE(found->has_value());
  // The first star opens the Result, the second the optional; the two asserts above make both
  // valid. current_version comes from the caller's argument, the other fields from the manifest,
  // with url and signature out of the matching platform entry.
  const AvailableUpdate& update = **found;
  EXPECT_EQ(update.version, "1.4.0");
  EXPECT_EQ(update.current_version, "1.3.0");
  EXPECT_EQ(update.date, "2026-12-01T10:00:00Z");
  EXPECT_EQ(update.body, "What is new");
  EXPECT_EQ(update.url, "https://127.0.0.1/wexo-shell");
  EXPECT_EQ(update.signature, "c2lnbmF0dXJl");
  ASSERT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(server_.requests()[0].method, "GET");
}

// None of these is an error: the check succeeds with an empty optional. In semantic versioning a
// pre-release ranks below its release, so 1.3.0-rc.1 is older than 1.3.0. The last case is newer,
// but its only entry is for another platform.
TEST_F(UpdateCheck, NoUpdateWhenNotNewerOrNotForThisPlatform) {
  const std::pair<const char*, json> cases[] = {
      {"same version", manifest("1.3.0")},
      {"older version", manifest("1.2.9")},
      {"pre-release of the installed version", manifest("1.3.0-rc.1")},
      {"newer, other platform only", manifest("1.4.0", "darwin-aarch64")},
  };
  for (const auto& [name, body] : cases) {
    const auto found = check_with({.body = body.dump()});
    ASSERT_TRUE(found.ok()) << name << ": " << found.error();
    EXPECT_FALSE(found->has_value()) << name;
  }
}

// The 500 reply carries a valid, newer manifest, which shows that the status decides before the
// body is considered. The last two get past the status and fail in parsing, one as cut-off JSON,
// the other for a missing field.
TEST_F(UpdateCheck, FailuresAreClearTexts) {
  const std::pair<testing::FakeReply, std::string> cases[] = {
      {{.status = 404, .body = "not here"}, "update check failed: HTTP 404"},
      {{.status = 500, .body = manifest("1.4.0").dump()}, "update check failed: HTTP 500"},
      {{.body = "{\"version\": "}, "invalid update manifest: not JSON"},
      {{.body = R"({"version": "1.4.0"})"}, "invalid update manifest: platforms is missing"},
  };
  for (const auto& [reply, error] : cases) {
    const auto found = check_with(reply);
    ASSERT_FALSE(found.ok()) << error;
    EXPECT_EQ(found.error(), error);
  }
}

TEST_F(UpdateCheck, RefusesAnAddressThatIsNotHttpsOrLoopback) {
  // Each address fails in a different way: plain http to a host that is not loopback, a loopback
  // host with a scheme other than http or https, and a text with no scheme at all.
  for (const char* endpoint : {"http://download.wexo.app/update.json", "ftp://127.0.0.1/update.json", "update.json"}) {
    const auto found = check_for_update(endpoint, "1.3.0", "linux-x86_64");
    ASSERT_FALSE(found.ok()) << endpoint;
    EXPECT_EQ(found.error(), "update check failed: the address " + std::string(endpoint) +
                                 " is not https (plain http is allowed only on 127.0.0.1, ::1 or localhost)");
  }
  EXPECT_EQ(check_for_update("", "1.3.0", "linux-x86_64").error(),
            "update check failed: the setting updater.endpoint is not set");
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(UpdateCheck, PlainHttpOnLoopbackIsAllowed) {
  // A second server is needed because the fixture's one speaks TLS. The manifest repeats the
  // installed version, so an empty optional without an error already proves that it was fetched
  // and parsed.
  FakeHttpsServer plain({.tls = false});
  plain.script("/update.json", {.body = manifest("1.3.0").dump()});
  const auto found = check_for_update(plain.origin() + "/update.json", "1.3.0", "linux-x86_64");
  ASSERT_TRUE(found.ok()) << found.error();
  EXPECT_FALSE(found->has_value());
}

}  // namespace
}  // namespace wexo::host::updater
