// The seller's requests against a scripted cloud: addresses, bodies and the
// bearer token, the error texts of every refused body, the onboarding
// link's check and its log line; nothing is sent while signed out.
#include "cloud/seller.h"

#include <gtest/gtest.h>

#include <functional>

#include "cloud/cloud_fixture.h"
#include "common/log.h"

namespace wexo::cloud {
namespace {

// Checks first how an error text is picked from a reply body, then the five seller operations
// against a scripted cloud. seller_operations holds what each one should send and its fallback
// text, and the tests loop over that table, so a new operation is covered by adding a row. A reply
// is scripted before each call that is expected to send, and requests_to then gives what arrived.
TEST(SellerErrors, TheConnectTextComesFromDetailThenErrorElseTheFallback) {
  struct Case {
    const char* name;
    json body;
    std::string message;
  };
  // "error" is read only when "detail" is absent. A detail that is present but not a string leads
  // straight to the fallback: a list beside "error": "E" gives "F", not "E".
  const Case cases[] = {
      {"detail", {{"detail", "No seller"}}, "No seller"},
      {"error only", {{"error", "Bad request"}}, "Bad request"},
      {"detail wins", {{"detail", "D"}, {"error", "E"}}, "D"},
      {"detail a list: fallback, error not read", {{"detail", json::array({{{"msg", "x"}}})}, {"error", "E"}}, "F"},
      {"error not a string", {{"error", 5}}, "F"},
      {"detail null", {{"detail", nullptr}}, "F"},
      {"neither", {{"message", "M"}}, "F"},
      {"not an object", json::array({"detail"}), "F"},
  };
  for (const Case& c : cases) EXPECT_EQ(connect_error_message(c.body, "F"), c.message) << c.name;
}

TEST(SellerErrors, TheDeleteTextIsTheDetailOnly) {
  struct Case {
    const char* name;
    json body;
    std::string message;
  };
  // Deletes never look at "error", so a body with only that field gives the fixed text, where the
  // connect calls would show "Bad request".
  const Case cases[] = {
      {"detail", {{"detail", "Listing not found"}}, "Listing not found"},
      {"error only", {{"error", "Bad request"}}, "Delete failed"},
      {"detail a list", {{"detail", json::array()}, {"error", "E"}}, "Delete failed"},
      {"empty object", json::object(), "Delete failed"},
  };
  for (const Case& c : cases) EXPECT_EQ(delete_error_message(c.body), c.message) << c.name;
}

using SellerScripted = testing::SignedInScriptedCloud;

struct SellerOperation {
  const char* name;
  std::function<Result<json>(CloudClient&)> call;
  std::string method;
  // Serves both as the path to script a reply for and as the exact target expected on the wire.
  std::string target;
  // Nothing here means an empty request body, while json::object() means that "{}" is sent.
  std::optional<json> body;
  std::string fallback;  // the text of an error body that gives none
};

// The ids are chosen to break a path if pasted in raw: in "a/b?c" the slash would start a new
// segment and the question mark a query, and ".." could be resolved as a step up. Encoded, each
// stays one segment.
std::vector<SellerOperation> seller_operations() {
  return {
      {"onboard", get_connect_onboard_url, "POST", "/developer/stripe/onboard", json::object(),
       std::string(kOnboardFailed)},
      {"balance", connect_balance, "GET", "/developer/balance", std::nullopt, std::string(kBalanceFailed)},
      {"refresh", connect_refresh, "POST", "/connect/refresh", json::object(), std::string(kRefreshFailed)},
      {"delete listing", [](CloudClient& c) { return delete_listing(c, "a/b?c"); }, "DELETE",
       "/developer/listings/a%2Fb%3Fc", std::nullopt, std::string(kDeleteFailed)},
      {"delete submission", [](CloudClient& c) { return delete_submission(c, ".."); }, "DELETE",
       "/developer/submissions/%2E%2E", std::nullopt, std::string(kDeleteFailed)},
  };
}

TEST_F(SellerScripted, EachRequestCarriesTheTokenAndItsBody) {
  // The "url" is needed because onboarding refuses a reply without one; "more" shows that fields
  // the client does not know are passed on.
  const json reply = {{"url", "https://onboard.example/1"}, {"more", 1}};
  for (const SellerOperation& op : seller_operations()) {
    script(op.target, 200, reply.dump());
    const Result<json> answer = op.call(client_);
    ASSERT_TRUE(answer.ok()) << op.name << ": " << answer.error();
    EXPECT_EQ(*answer, reply) << op.name << ": returned whole";
    const auto sent = requests_to(op.target);
    ASSERT_EQ(sent.size(), 1u) << op.name;
    EXPECT_EQ(sent[0].method, op.method) << op.name;
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer token-1") << op.name;
    EXPECT_EQ(sent[0].body, op.body ? op.body->dump() : "") << op.name;
  }
}

TEST_F(SellerScripted, RefusedRepliesGiveTheirTexts) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::function<std::string(const SellerOperation&)> error;
  };
  // These build the expected text for an operation. The inner lambdas copy the text, since the
  // outer parameter is gone by the time they are called.
  const auto fixed = [](std::string text) { return [text](const SellerOperation&) { return text; }; };
  // For cases where the body gives only "error": the two deletes, recognised by their fallback,
  // keep their fixed text, and the connect calls show the given one.
  const auto connect_only = [](std::string text) {
    return [text](const SellerOperation& op) { return op.fallback == kDeleteFailed ? std::string(kDeleteFailed) : text; };
  };
  const auto fallback = [](const SellerOperation& op) { return op.fallback; };
  // A body that is not JSON gives the decoding error whatever the status: the 502 does not get the
  // fallback, and the 204 fails although its status is a success.
  const Case cases[] = {
      {"404 detail", 404, R"({"detail":"Listing not found"})", fixed("Listing not found")},
      {"400 error only", 400, R"({"error":"Bad request"})", connect_only("Bad request")},
      {"422 detail list", 422, R"({"detail":[{"loc":["x"]}],"error":"E"})", fallback},
      {"401 is not refreshed", 401, R"({"code":"INVALID_TOKEN"})", fallback},
      {"502 HTML", 502, "<html>Bad gateway</html>", fixed("error decoding response body: the body is not JSON")},
      {"204 empty", 204, "", fixed("error decoding response body: the body is not JSON")},
  };
  for (const SellerOperation& op : seller_operations()) {
    for (const Case& c : cases) {
      script(op.target, c.status, c.body);
      const Result<json> answer = op.call(client_);
      ASSERT_FALSE(answer.ok()) << op.name << " " << c.name;
      EXPECT_EQ(answer.error(), c.error(op)) << op.name << " " << c.name;
    }
    // Six cases must leave six requests per target. A refresh and retry after the 401 would make
    // it seven.
    EXPECT_EQ(requests_to(op.target).size(), std::size(cases)) << op.name << ": one attempt each";
  }
}

TEST_F(SellerScripted, OnboardingNeedsAUsableUrlAndLogsOnlyTheStatus) {
  struct Case {
    const char* name;
    std::string body;
    bool passes;
  };
  // Only a missing, null or empty url is refused. The type is not checked, so the number 5 passes.
  const Case cases[] = {
      {"no url", R"({"account_id":"acct_1"})", false},
      {"empty url", R"({"url":""})", false},
      {"null url", R"({"url":null})", false},
      {"not an object", R"(["https://x"])", false},
      {"a url", R"({"url":"https://onboard.example/secret-link"})", true},
      {"any other value passes", R"({"url":5})", true},
  };
  testing::LogCapture log;
  for (const Case& c : cases) {
    script("/developer/stripe/onboard", 200, c.body);
    const Result<json> answer = get_connect_onboard_url(client_);
    if (c.passes) {
      ASSERT_TRUE(answer.ok()) << c.name << ": " << answer.error();
      EXPECT_EQ(*answer, json::parse(c.body)) << c.name;
    } else {
      ASSERT_FALSE(answer.ok()) << c.name;
      // The refusal quotes the whole reply, so the caller sees what came instead of a link; the
      // log must not carry it.
      EXPECT_EQ(answer.error(), std::string(kNoOnboardingUrl) + json::parse(c.body).dump()) << c.name;
    }
  }
  // Without this the loop below would pass on an empty log and prove nothing.
  ASSERT_FALSE(log.messages().empty());
  for (const std::string& line : log.messages()) {
    EXPECT_EQ(line, "[connect_onboard] reply status 200");
  }
  testing::expect_not_logged(log, "secret-link");
}

TEST_F(SellerScripted, SignedOutNothingIsSent) {
  // An empty token counts as signed out, just like none at all.
  for (const std::optional<std::string>& token : {std::optional<std::string>(), std::optional<std::string>("")}) {
    client_.auth_token = token;
    for (const SellerOperation& op : seller_operations()) EXPECT_EQ(op.call(client_).error(), kNotLoggedIn) << op.name;
  }
  EXPECT_TRUE(fake.requests().empty());
}

}  // namespace
}  // namespace wexo::cloud
