// The community exchange against a scripted cloud: a model-made profile is
// offered at every run until a push of it succeeds; signed out, nothing is
// sent and the push's refusal is logged; the pull asks from the newest stamp
// of the store, from the start when it has none.
#include "teller/merchant_intel/community_sync.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud/cloud_fixture.h"
#include "teller/merchant_intel/store.h"

namespace wexo::teller::merchant_intel {
namespace {

constexpr const char* kAgentRecord =
    R"({"n":["ZORBLAX"],"dc":"Shopping","mt":"other","fg":"Retail","d":"zorblax.com","dn":"Zorblax",)"
    R"("e":false,"s":"agent","u":"2025-01-01T00:00:00","r":false,"c":true})";

class CommunitySyncScripted : public testing::ScriptedCloud {
 protected:
  void SetUp() override {
    ScriptedCloud::SetUp();
    write_seed_version();  // the compiled-in seed is current: no background merge
    use_records({json::parse(kAgentRecord)});
  }

  // Makes `records` the loaded store of the process.
  static void use_records(std::vector<json> records) {
    const StoreWriter store = write_store();
    store->records = std::move(records);
    apply_indexes(*store, store->records);
    store->cached_revision.reset();
    store->loaded = true;
  }

  static std::string source_of_zorblax() {
    const StoreReader store = read_store();
    for (const json& record : store->records) {
      if (record.value("n", json()) == json::array({"ZORBLAX"})) return record.value("s", "");
    }
    return "<none>";
  }
};

TEST_F(CommunitySyncScripted, AProfileIsOfferedUntilAPushOfItSucceeds) {
  cloud::CloudClient signed_out;
  sync_on_startup(signed_out);
  EXPECT_TRUE(fake.requests().empty()) << "signed out, nothing is sent";
  EXPECT_EQ(log_.messages("[MerchantIntel] Failed to push"),
            std::vector<std::string>{"[MerchantIntel] Failed to push profiles: No auth token \u2014 not logged in"});

  cloud::CloudClient client;
  client.auth_token = "token-1";
  for (int run = 0; run < 3; ++run) fake.script("/intel/pull", testing::json_reply(200, {{"profiles", json::array()}}));
  fake.script("/intel/contribute", testing::json_reply(500, {{"error", "busy"}}));
  fake.script("/intel/contribute", testing::json_reply(200, {{"ok", true}}));
  sync_on_startup(client);
  EXPECT_EQ(source_of_zorblax(), "agent") << "a failed push marks nothing";
  sync_on_startup(client);
  EXPECT_EQ(source_of_zorblax(), "agent_contributed");
  sync_on_startup(client);

  const std::vector<testing::ReceivedRequest> pushed = requests_to("/intel/contribute");
  ASSERT_EQ(pushed.size(), 2u) << "the third run has nothing to offer";
  EXPECT_NE(pushed[0].body.find("ZORBLAX"), std::string::npos) << pushed[0].body;
  EXPECT_EQ(pushed[1].body, pushed[0].body) << "the same profile offered again";
  const std::vector<std::string> failed = log_.messages("[MerchantIntel] Failed to push");
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_TRUE(failed[1].starts_with("[MerchantIntel] Failed to push profiles: Intel contribute failed: 500 "))
      << failed[1];
  EXPECT_EQ(log_.messages("[MerchantIntel] Contributed"),
            std::vector<std::string>{"[MerchantIntel] Contributed 1 profiles to community"});
}

// A pull whose reply nests 400,000 levels counts as one that is not JSON:
// nothing is taken over, and the run still offers its own profile.
TEST_F(CommunitySyncScripted, APullNestedTooDeeplyTakesNothing) {
  cloud::CloudClient client;
  client.auth_token = "token-1";
  fake.script("/intel/pull", {.status = 200,
                              .body = R"({"profiles":[)" + std::string(400'000, '[') + std::string(400'000, ']') + "]}"});
  fake.script("/intel/contribute", testing::json_reply(200, {{"ok", true}}));
  sync_on_startup(client);
  EXPECT_EQ(log_.messages("[Cloud] pulled"), std::vector<std::string>{"[Cloud] pulled 0 community profiles"});
  EXPECT_EQ(read_store()->records.size(), 1u);
  EXPECT_EQ(source_of_zorblax(), "agent_contributed");
}

TEST_F(CommunitySyncScripted, ThePullAsksFromTheNewestStampOrFromTheStart) {
  struct Case {
    const char* name;
    std::vector<const char*> records;
    std::string target;
  };
  const Case cases[] = {
      {"no profiles", {}, "/intel/pull?since="},
      {"profiles without a stamp", {R"({"n":["ACME"],"dc":"Shopping","s":"seed"})"}, "/intel/pull?since="},
      {"the newest of two stamps",
       {R"({"n":["ACME"],"u":"2024-05-01T08:00:00"})", R"({"n":["QQZX"],"u":"2025-03-02 10:30:00"})"},
       "/intel/pull?since=2025-03-02%2010%3A30%3A00"},
  };
  cloud::CloudClient client;
  client.auth_token = "token-1";
  for (const Case& c : cases) {
    std::vector<json> records;
    for (const char* text : c.records) records.push_back(json::parse(text));
    use_records(std::move(records));
    const std::size_t before = fake.requests().size();
    sync_on_startup(client);
    const std::vector<testing::ReceivedRequest> sent = fake.requests();
    ASSERT_EQ(sent.size(), before + 1) << c.name << ": one pull, nothing to contribute";
    EXPECT_EQ(sent.back().method, "GET") << c.name;
    EXPECT_EQ(sent.back().target, c.target) << c.name;
  }
}

}  // namespace
}  // namespace wexo::teller::merchant_intel
