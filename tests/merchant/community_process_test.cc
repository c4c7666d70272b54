// Merchant logos and the community profile exchange through the real
// program: two installations (two data directories) signed in to one
// account server exchange a model-made profile, the contributing one pushes
// it once and marks it contributed, the receiving one merges it, and the
// receiver's logo for the profile's domain comes back as a data URL from a
// fake logo service, fetched once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "account_server/account_fixture.h"
#include "cloud/dpapi.h"
#include "support/fake_https_server.h"
#include "support/shell_process.h"
#include "support/temp_dir.h"
#include "teller/merchant_intel/logos.h"
#include "teller/merchant_intel/seed.h"
#include "teller/merchant_intel/store.h"

namespace wexo {
namespace {

namespace fs = std::filesystem;
namespace mi = teller::merchant_intel;

// The eight bytes of the PNG signature and some filler. It is no drawable picture, which is enough
// because the test only compares the bytes inside the data URL.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "zorblax";
// The source "agent" under "s" is what makes this record eligible for contribution; with "seed"
// there it would stay on Ada's side.
constexpr const char* kAgentRecord =
    R"({"n":["ZORBLAX"],"dc":"Shopping","mt":"other","fg":"Retail","d":"zorblax.com","dn":"Zorblax",)"
    R"("e":false,"s":"agent","u":"2025-01-01T00:00:00","r":false,"c":true})";

// Binary mode keeps the encrypted store's bytes as they are. A file that cannot be opened gives an
// empty string, not an error.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Checks the transport status and hands on the body, whose own "status" or "ok" member the caller
// still has to check. A failed expectation does not stop the test here, since a function that
// returns a value cannot use ASSERT.
json community_answered(const json& reply) {
  EXPECT_EQ(reply["status"], 200) << reply.dump();
  return reply["body"];
}

// Gives an empty list when the seed cannot be read, so a caller that depends on the records has to
// check for that first.
std::vector<json> seed_records() {
  Result<std::string> text = mi::deobfuscate_seed();
  return text ? json::parse(*text).get<std::vector<json>>() : std::vector<json>{};
}

// One installation: its HOME, data directory and settings.
class CommunityInstallation {
 public:
  // The settings must be on disk before start(), because the program runs as a separate process
  // and gets its logo origin and certificate authority from them. The temporary stream closes the
  // file at the end of its statement. Only a reference to the account server is kept, so the
  // server must outlive the installation.
  CommunityInstallation(const testing::AccountServer& cloud, const testing::FakeHttpsServer& logos) : cloud_(cloud) {
    fs::create_directories(data_dir());
    const json settings = {{"tls.ca_file", testing::TestCa::get().file().string()},
                           {"merchant.logo_origin", logos.origin()},
                           {"net.allow_private_downloads", true}};
    std::ofstream(data_dir() / "settings.json") << settings.dump();
  }

  fs::path data_dir() const { return home_.path() / ".wexo"; }
  fs::path log_file() const { return home_.path() / "stderr.log"; }

  // Writes the store in the encrypted form the program reads, with the key that belongs to this
  // data directory. The seed version goes beside it so that the store counts as made from the
  // compiled-in seed. Call it before start().
  void write_store(const std::vector<json>& records) {
    Result<std::string> bytes = cloud::dpapi::protect(json(records).dump(), cloud::dpapi::machine_key_path(data_dir()));
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    std::ofstream(data_dir() / "merchant_seed.vault", std::ios::binary) << *bytes;
    std::ofstream(data_dir() / "seed_version") << mi::kEmbeddedSeedVersion;
  }

  // Decrypts with the same key path as write_store(). The test calls it after stop_shell(), when
  // the program can no longer be writing. On failure it records an error and returns an empty
  // list.
  std::vector<json> read_store() const {
    Result<std::string> text = cloud::dpapi::unprotect(read_text(data_dir() / "merchant_seed.vault"),
                                                       cloud::dpapi::machine_key_path(data_dir()));
    EXPECT_TRUE(text.ok()) << text.error();
    return text ? json::parse(*text).get<std::vector<json>>() : std::vector<json>{};
  }

  // HOME leads the program to this installation's own data directory, which is what keeps Ada's
  // and Bob's stores apart on one machine.
  testing::RunningShell start() {
    return testing::start_shell({"--headless", "--cloud", cloud_.origin()}, {"HOME=" + home_.path().string()},
                                log_file());
  }

  void sign_in(const testing::RunningShell& shell, const std::string& email, const std::string& password) {
    EXPECT_EQ(community_answered(testing::invoke_shell(shell, "cloud_login", {{"email", email}, {"password", password}}))["status"],
              "ok");
  }

 private:
  const testing::AccountServer& cloud_;
  testing::TempDir home_;
};

// Matches only a record whose name list is exactly this one name. The result points into the
// caller's vector, so that vector has to stay alive and unchanged while the pointer is used; this
// is why the test keeps ada_after and bob_after as variables.
const json* record_named(const std::vector<json>& records, const std::string& name) {
  for (const json& record : records) {
    if (record.contains("n") && record["n"] == json::array({name})) return &record;
  }
  return nullptr;
}

std::size_t count_of(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  // The search moves on by one character after a hit, so overlapping hits count too.
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

TEST(CommunityExchangeProcess, TwoInstallationsExchangeAProfileAndShowItsLogo) {
  testing::AccountServer cloud;
  testing::FakeHttpsServer logos;
  (void)testing::verified_account(cloud, "ada@example.test", "ada password 1");
  (void)testing::verified_account(cloud, "bob@example.test", "bob password 1");

  // Ada's installation holds one profile that its model made.
  CommunityInstallation ada(cloud, logos);
  std::vector<json> ada_records = seed_records();
  ASSERT_FALSE(ada_records.empty());
  ada_records.push_back(json::parse(kAgentRecord));
  ada.write_store(ada_records);
  // Taken from the very records that were written, so a later difference comes from what the
  // program did to the store.
  const std::string ada_revision_before = mi::revision_of(ada_records);
  {
    testing::RunningShell shell = ada.start();
    ada.sign_in(shell, "ada@example.test", "ada password 1");
    EXPECT_EQ(community_answered(testing::invoke_shell(shell, "merchant_intel_sync")), (json{{"ok", true}}));
    // The second sync finds the profile already marked as contributed. It still pulls, but has
    // nothing to push, hence one "Contributed" line and two "pulled" lines in the log below.
    EXPECT_EQ(community_answered(testing::invoke_shell(shell, "merchant_intel_sync")), (json{{"ok", true}}));
    EXPECT_EQ(testing::stop_shell(shell), 0);
  }
  const std::vector<json> ada_after = ada.read_store();
  const json* contributed = record_named(ada_after, "ZORBLAX");
  ASSERT_NE(contributed, nullptr);
  EXPECT_EQ((*contributed)["s"], "agent_contributed");
  // Marking the profile changes its source, and the revision has to notice a change of that kind
  // even though no record was added.
  EXPECT_NE(mi::revision_of(ada_after), ada_revision_before);
  const std::string ada_log = read_text(ada.log_file());
  EXPECT_EQ(count_of(ada_log, "[MerchantIntel] Contributed 1 profiles to community"), 1u) << ada_log;
  EXPECT_EQ(count_of(ada_log, "[Cloud] pulled"), 2u) << ada_log;

  // Bob's installation starts from the seed alone and receives the profile.
  CommunityInstallation bob(cloud, logos);
  // The logo is found in two steps: the brand answer names an image address, and the image is
  // fetched from there. Both are served by the same fake, so its request list shows each step.
  logos.script("/v2/brands/zorblax.com",
               {.body = json{{"logos", json::array({{{"type", "icon"},
                                                     {"formats", json::array({{{"src", logos.origin() + "/zorblax.png"},
                                                                               {"format", "png"},
                                                                               {"width", 256},
                                                                               {"height", 256}}})}}})}}
                            .dump()});
  logos.script("/zorblax.png", {.headers = {{"Content-Type", "image/png"}}, .body = kPng});
  {
    testing::RunningShell shell = bob.start();
    bob.sign_in(shell, "bob@example.test", "bob password 1");
    EXPECT_EQ(community_answered(testing::invoke_shell(shell, "merchant_intel_sync")), (json{{"ok", true}}));

    // The logo service key has to be in the vault before the first logo request of this run.
    EXPECT_EQ(community_answered(testing::invoke_shell(shell, "vault_set",
                                             {{"field_path", std::string(mi::kLogoApiKeyName)},
                                              {"value", "bf-key-for-tests"}})),
              (json{{"status", "saved"}}));
    const json expected = {{"found", true}, {"url", mi::logo_data_url(kPng, "image/png")}};
    // The two requests differ only in the case of the domain and must give the same answer.
    // Together with the request counts at the end they show that the second is served from what
    // the first one fetched.
    EXPECT_EQ(community_answered(testing::invoke_shell(shell, "get_merchant_logo", {{"domain", "Zorblax.com"}})), expected);
    EXPECT_EQ(community_answered(testing::invoke_shell(shell, "get_merchant_logo", {{"domain", "zorblax.com"}})), expected);
    EXPECT_EQ(testing::stop_shell(shell), 0);
  }
  const std::vector<json> bob_after = bob.read_store();
  const json* received = record_named(bob_after, "ZORBLAX");
  ASSERT_NE(received, nullptr) << read_text(bob.log_file());
  // The contributor's own marks, "agent" and "agent_contributed", do not travel: at the receiver
  // the source is "community", which also keeps Bob from contributing the profile again.
  EXPECT_EQ((*received)["s"], "community");
  EXPECT_EQ((*received)["dc"], "Shopping");
  EXPECT_EQ((*received)["d"], "zorblax.com");
  EXPECT_NE(mi::revision_of(bob_after), mi::revision_of(seed_records()));
  EXPECT_EQ(count_of(read_text(bob.log_file()), "[MerchantIntel] Community sync: 1 new, 0 enriched"), 1u);

  std::size_t brand_requests = 0, image_requests = 0;
  for (const auto& r : logos.requests()) {
    // A comparison adds 1 when it is true and 0 when it is false.
    brand_requests += r.target == "/v2/brands/zorblax.com";
    image_requests += r.target == "/zorblax.png";
  }
  EXPECT_EQ(brand_requests, 1u);
  EXPECT_EQ(image_requests, 1u);
}

}  // namespace
}  // namespace wexo
