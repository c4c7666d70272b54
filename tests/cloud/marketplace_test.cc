// The marketplace requests against a scripted cloud: the addresses and
// their percent-encoding, the bearer token only on the signed-in requests,
// the bodies, replies passed on whatever their status, the checkout's
// error texts; then the commands through the table: argument types, the
// ignored arguments and the placeholders.
#include "cloud/marketplace.h"

#include <gtest/gtest.h>

#include <functional>

#include "cloud/cloud_fixture.h"
#include "support/test_app.h"

namespace wexo::cloud {
namespace {

using testing::json_reply;

// Checks address building and error texts with plain function calls, then the requests of a client
// that holds a token, then the commands in a test app that has none. The table from operations()
// drives both the signed-in and the signed-out test, so a new row is covered by both. Replies are
// queued under the path without its query, while recorded requests keep the full target, and
// path_of() bridges the two. A reply has to be queued before the call that consumes it.
TEST(MarketplacePaths, SearchQueryValuesArePercentEncoded) {
  using Text = std::optional<std::string>;
  struct Case {
    const char* name;
    Text query;
    Text category;
    std::string path;
  };
  // An absent value leaves its parameter out, while an empty one stays as "q=". Encoding works
  // byte by byte and a space becomes %20, not a plus sign: "a b&c/d" gives "a%20b%26c%2Fd", and
  // the two UTF-8 bytes of the accented letter give "%C3%A9".
  const Case cases[] = {
      {"neither", std::nullopt, std::nullopt, "/marketplace/search"},
      {"query only", "budget", std::nullopt, "/marketplace/search?q=budget"},
      {"category only", std::nullopt, "Tax", "/marketplace/search?category=Tax"},
      {"both, in order", "debt", "Debt", "/marketplace/search?q=debt&category=Debt"},
      {"empty query", "", std::nullopt, "/marketplace/search?q="},
      {"empty both", "", "", "/marketplace/search?q=&category="},
      {"space, ampersand, slash", "a b&c/d", "x y", "/marketplace/search?q=a%20b%26c%2Fd&category=x%20y"},
      {"unreserved unchanged", "AZaz09-._~", std::nullopt, "/marketplace/search?q=AZaz09-._~"},
      {"query syntax", "q=1?#+%", std::nullopt, "/marketplace/search?q=q%3D1%3F%23%2B%25"},
      {"UTF-8 bytes", "caf\xc3\xa9", std::nullopt, "/marketplace/search?q=caf%C3%A9"},
  };
  for (const Case& c : cases) EXPECT_EQ(marketplace_search_path(c.query, c.category), c.path) << c.name;
}

TEST(MarketplacePaths, AListingIdIsOneSegment) {
  struct Case {
    std::string id;
    std::string tail;
    std::string path;
  };
  // The id is encoded but the tail is appended as it is, so a slash in the id becomes %2F while
  // the one in "/reviews" still separates segments. Dots need no encoding in a query, yet an id of
  // ".." is written as %2E%2E: left plain, "/marketplace/listings/../reviews" would normalise to
  // "/marketplace/reviews".
  const Case cases[] = {
      {"budget-coach", "", "/marketplace/listings/budget-coach"},
      {"a/b?c", "", "/marketplace/listings/a%2Fb%3Fc"},
      {"a/b?c", "/reviews", "/marketplace/listings/a%2Fb%3Fc/reviews"},
      {"..", "/reviews", "/marketplace/listings/%2E%2E/reviews"},
      {".", "", "/marketplace/listings/%2E"},
      {"x#y z", "", "/marketplace/listings/x%23y%20z"},
  };
  for (const Case& c : cases) EXPECT_EQ(marketplace_listing_path(c.id, c.tail), c.path) << c.id << c.tail;
}

TEST(MarketplacePurchaseError, TakesDetailThenErrorThenTheWholeBody) {
  struct Case {
    const char* name;
    json body;
    std::string message;
  };
  // The "error" key counts only when "detail" is absent. In the row with detail [1] and error "E",
  // the detail is present but is not text, so the result is the whole body and not "E". A body
  // that is itself a string is serialised too, which is why "busy" keeps its quotes.
  const Case cases[] = {
      {"detail", {{"detail", "Card declined"}}, "Card declined"},
      {"error", {{"error", "Sold out"}}, "Sold out"},
      {"detail wins", {{"detail", "D"}, {"error", "E"}}, "D"},
      {"error not a string", {{"error", {{"code", 7}}}}, R"({"error":{"code":7}})"},
      {"detail not a string, error ignored", {{"detail", json::array({1})}, {"error", "E"}}, R"({"detail":[1],"error":"E"})"},
      {"neither", {{"code", "X"}}, R"({"code":"X"})"},
      {"not an object", json::array({"a"}), R"(["a"])"},
      {"a string body", json("busy"), R"("busy")"},
  };
  for (const Case& c : cases) EXPECT_EQ(marketplace_purchase_error(c.body), c.message) << c.name;
}

using MarketplaceScripted = testing::SignedInScriptedCloud;

// One request of the client together with what the server must receive for it. A row without a
// body means that the request must arrive with an empty one.
struct Operation {
  const char* name;
  std::function<Result<json>(CloudClient&)> call;
  std::string method;
  std::string target;  // as received, query included
  bool bearer;
  std::optional<json> body;
};

std::vector<Operation> operations() {
  // The paths without their queries must differ from row to row, because the signed-in test
  // expects exactly one recorded request for each path. A missing comment is still sent, as null,
  // and the rating of 255 is the largest that fits, since the command refuses 256.
  return {
      {"search", [](CloudClient& c) { return marketplace_search(c, "a b", "Tax"); }, "GET",
       "/marketplace/search?q=a%20b&category=Tax", false, std::nullopt},
      {"detail", [](CloudClient& c) { return listing_detail(c, "a/b?c"); }, "GET", "/marketplace/listings/a%2Fb%3Fc",
       false, std::nullopt},
      {"reviews", [](CloudClient& c) { return listing_reviews(c, "a/b?c"); }, "GET",
       "/marketplace/listings/a%2Fb%3Fc/reviews", false, std::nullopt},
      {"review", [](CloudClient& c) { return submit_review(c, "l 1", 4, "Great"); }, "POST",
       "/marketplace/listings/l%201/reviews", true, json{{"comment", "Great"}, {"rating", 4}}},
      {"review without comment", [](CloudClient& c) { return submit_review(c, "l1", 255, std::nullopt); }, "POST",
       "/marketplace/listings/l1/reviews", true, json{{"comment", nullptr}, {"rating", 255}}},
      {"checkout", [](CloudClient& c) { return marketplace_purchase(c, "l1", "s1"); }, "POST",
       "/marketplace/checkout", true, json{{"listing_id", "l1"}, {"skill_id", "s1"}}},
      {"purchases", [](CloudClient& c) { return get_purchases(c); }, "GET", "/marketplace/purchases", true,
       std::nullopt},
      {"install", [](CloudClient& c) { return marketplace_install(c, "S"); }, "POST", "/marketplace/install", true,
       json{{"listing_id", "S"}}},
  };
}

// The target's path, as the fake server scripts by it.
std::string path_of(const std::string& target) { return target.substr(0, target.find('?')); }

// The requests received for `path`, whatever their query.
std::vector<testing::ReceivedRequest> sent_to(const testing::FakeHttpsServer& fake, const std::string& path) {
  std::vector<testing::ReceivedRequest> found;
  for (testing::ReceivedRequest& r : fake.requests()) {
    // The fixture's requests_to() compares the whole target, so it would miss a search that
    // carries a query. Here "/marketplace/search?q=a%20b&category=Tax" is found under
    // "/marketplace/search".
    if (path_of(r.target) == path) found.push_back(std::move(r));
  }
  return found;
}

TEST_F(MarketplaceScripted, EachRequestHasItsAddressBodyAndTokenOnlyWhenSignedIn) {
  for (const Operation& op : operations()) {
    script(path_of(op.target), 200, R"({"ok":true})");
    const Result<json> answer = op.call(client_);
    ASSERT_TRUE(answer.ok()) << op.name << ": " << answer.error();
    EXPECT_EQ(*answer, (json{{"ok", true}})) << op.name;
    const auto sent = sent_to(fake, path_of(op.target));
    ASSERT_EQ(sent.size(), 1u) << op.name;
    EXPECT_EQ(sent[0].method, op.method) << op.name;
    EXPECT_EQ(sent[0].target, op.target) << op.name;
    // The client holds a token throughout this loop, so an empty header on the browsing rows shows
    // that the token is held back there and not merely missing.
    EXPECT_EQ(sent[0].header("Authorization"), op.bearer ? "Bearer token-1" : "") << op.name;
    if (op.body) {
      EXPECT_EQ(sent[0].header("Content-Type"), "application/json") << op.name;
      // Compared as text, so key order and spacing count: the first review must arrive as
      // {"comment":"Great","rating":4}.
      EXPECT_EQ(sent[0].body, op.body->dump()) << op.name << ": keys in sorted order, compact";
    } else {
      EXPECT_EQ(sent[0].body, "") << op.name;
    }
  }
  // Counts the requests to the whole server, so a stray one to a path outside the table is caught
  // as well.
  EXPECT_EQ(fake.requests().size(), operations().size()) << "one attempt each";
}

TEST_F(MarketplaceScripted, SignedOutTheBearerRequestsSendNothingAndBrowsingWorks) {
  for (const std::optional<std::string>& token : {std::optional<std::string>(), std::optional<std::string>("")}) {
    client_.auth_token = token;
    for (const Operation& op : operations()) {
      // No reply is queued for the signed-in operations, because they must stop before the
      // network. The browsing ones get a fresh reply in each of the two passes.
      if (op.bearer) {
        EXPECT_EQ(op.call(client_).error(), kNotLoggedIn) << op.name;
        EXPECT_TRUE(sent_to(fake, path_of(op.target)).empty()) << op.name;
      } else {
        script(path_of(op.target), 200, "[]");
        EXPECT_EQ(*op.call(client_), json::array()) << op.name;
      }
    }
  }
}

TEST_F(MarketplaceScripted, RepliesPassWhateverTheirStatusButNotJsonFails) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::optional<json> answer;  // nothing: fails
    std::string error;
  };
  const std::string not_json = "error decoding response body: the body is not JSON";
  // The body decides and the status does not: a 404 with JSON is an answer, while a 200 with HTML
  // or with nothing is a failure. The last row nests 300 arrays, past the limit of 256, and has
  // its own text.
  const Case cases[] = {
      {"404 JSON is an answer", 404, R"({"code":"LISTING_NOT_FOUND","detail":"gone"})",
       json{{"code", "LISTING_NOT_FOUND"}, {"detail", "gone"}}, ""},
      {"500 JSON is an answer", 500, R"({"error":"boom"})", json{{"error", "boom"}}, ""},
      {"404 HTML", 404, "<html>Not Found</html>", std::nullopt, not_json},
      {"200 HTML", 200, "<html></html>", std::nullopt, not_json},
      {"200 empty", 200, "", std::nullopt, not_json},
      {"too deep", 200, std::string(300, '[') + std::string(300, ']'), std::nullopt,
       "error decoding response body: the body is nested deeper than 256 levels"},
  };
  const std::function<Result<json>(CloudClient&)> calls[] = {
      [](CloudClient& c) { return listing_detail(c, "l1"); },
      [](CloudClient& c) { return submit_review(c, "l1", 5, std::nullopt); },
      [](CloudClient& c) { return marketplace_install(c, "l1"); },
  };
  // Matched by index with the calls above, so the two arrays must keep the same order and length.
  // The three calls cover one GET and two POSTs, giving 18 combinations with the six rows.
  const std::string paths[] = {"/marketplace/listings/l1", "/marketplace/listings/l1/reviews", "/marketplace/install"};
  for (std::size_t i = 0; i < std::size(calls); ++i) {
    for (const Case& c : cases) {
      script(paths[i], c.status, c.body);
      const Result<json> answer = calls[i](client_);
      if (c.answer) {
        ASSERT_TRUE(answer.ok()) << paths[i] << " " << c.name << ": " << answer.error();
        EXPECT_EQ(*answer, *c.answer) << paths[i] << " " << c.name;
      } else {
        ASSERT_FALSE(answer.ok()) << paths[i] << " " << c.name;
        EXPECT_EQ(answer.error(), c.error) << paths[i] << " " << c.name;
      }
    }
  }
}

TEST_F(MarketplaceScripted, TheCheckoutRejectsEveryStatusOutside2xx) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::optional<json> answer;
    std::string error;
  };
  // Unlike the requests above, the checkout turns a readable body into an error when the status is
  // outside 2xx. The text follows the rules of marketplace_purchase_error(): in the 409 row the
  // detail is a list, so the whole body is shown although "error" is text. The body must be
  // readable first, so the 500 with HTML reports the decoding failure instead of the status.
  const Case cases[] = {
      {"200", 200, R"({"installed":true,"name":"N","skill_id":"l1"})",
       json{{"installed", true}, {"name", "N"}, {"skill_id", "l1"}}, ""},
      {"201", 201, R"({"url":"https://pay.example/1"})", json{{"url", "https://pay.example/1"}}, ""},
      {"402 detail", 402, R"({"detail":"Payment required"})", std::nullopt, "Payment required"},
      {"402 error", 402, R"({"error":"Card declined"})", std::nullopt, "Card declined"},
      {"402 error object", 402, R"({"error":{"code":7}})", std::nullopt, R"({"error":{"code":7}})"},
      {"409 detail list", 409, R"({"detail":[{"msg":"x"}],"error":"E"})", std::nullopt,
       R"({"detail":[{"msg":"x"}],"error":"E"})"},
      {"301 JSON", 301, R"({"detail":"moved"})", std::nullopt, "moved"},
      {"500 HTML", 500, "<html>oops</html>", std::nullopt, "error decoding response body: the body is not JSON"},
  };
  for (const Case& c : cases) {
    script("/marketplace/checkout", c.status, c.body);
    const Result<json> answer = marketplace_purchase(client_, "l1", "l1");
    if (c.answer) {
      ASSERT_TRUE(answer.ok()) << c.name << ": " << answer.error();
      EXPECT_EQ(*answer, *c.answer) << c.name;
    } else {
      ASSERT_FALSE(answer.ok()) << c.name;
      EXPECT_EQ(answer.error(), c.error) << c.name;
    }
  }
}

TEST_F(MarketplaceScripted, ATransportFailureGivesTheClientsTextWithoutTheToken) {
  // The connection closes before any status arrives. The exact wording is left open, and only two
  // things are fixed: there is a text, and it does not contain the token.
  fake.script("/marketplace/purchases", {.ending = testing::FakeReply::Ending::CloseWithoutReply});
  const Result<json> answer = get_purchases(client_);
  ASSERT_FALSE(answer.ok());
  EXPECT_FALSE(answer.error().empty());
  EXPECT_EQ(answer.error().find("token-1"), std::string::npos) << answer.error();
}

// The commands through the table.
class MarketplaceCommands : public testing::ScriptedCloud {
 protected:
  // The app is stopped before the base class tears down, so its work has ended by the time the
  // fixture's store and settings go.
  void TearDown() override {
    testing::stop_test_app(app_);
    ScriptedCloud::TearDown();
  }
  // Returns once the answer is there, so the tests can count the recorded requests right after it.
  testing::Answer call(const char* command, json args = json::object()) {
    return testing::invoke_and_wait(app_, command, std::move(args));
  }
  // No test in this fixture signs in, so the commands here run without a token.
  host::AppHandle app_ = testing::make_test_app();
};

TEST_F(MarketplaceCommands, SortAndPageChangeNothingAndTheirTypesAreChecked) {
  // One reply is enough, because the calls with bad arguments further down must never reach the
  // server.
  fake.script("/marketplace/search", json_reply(200, {{"listings", json::array()}}));
  const testing::Answer found = call("marketplace_search", {{"sort", "popular"}, {"page", 3}});
  ASSERT_TRUE(found.ok) << found.body;
  EXPECT_EQ(found.body, (json{{"listings", json::array()}}));
  ASSERT_EQ(sent_to(fake, "/marketplace/search").size(), 1u);
  EXPECT_EQ(sent_to(fake, "/marketplace/search")[0].target, "/marketplace/search") << "no \"?\" without query or category";

  // A negative number, a fraction and a number written as text are each refused, even though a
  // valid page has no effect on the request.
  for (const json& page : {json(-1), json(1.5), json("2")}) {
    EXPECT_FALSE(call("marketplace_search", {{"page", page}}).ok) << page;
  }
  EXPECT_FALSE(call("marketplace_submit_review", {{"skill_id", "s"}, {"listing_id", "l"}, {"rating", 256}}).ok);
  EXPECT_FALSE(call("marketplace_purchase", {{"listing_id", "l"}, {"skill_id", "s"}, {"price_cents", 1.5}}).ok);
  EXPECT_EQ(sent_to(fake, "/marketplace/search").size(), 1u) << "refused before any request";
}

TEST_F(MarketplaceCommands, SignedOutTheBearerCommandsRejectAndSendNothing) {
  // Each row pairs a command name with its arguments. All of them must get past the argument
  // checks to reach the sign-in check, so the null comment and the missing price_cents also show
  // that these two are optional.
  const json args_of[][2] = {
      {json("marketplace_submit_review"), {{"skill_id", "s"}, {"listing_id", "l"}, {"rating", 5}, {"comment", nullptr}}},
      {json("marketplace_purchase"), {{"listing_id", "l"}, {"skill_id", "s"}}},
      {json("marketplace_purchased"), json::object()},
      {json("marketplace_install"), {{"skill_id", "s"}}},
  };
  for (const auto& [command, args] : args_of) {
    EXPECT_EQ(call(command.get<std::string>().c_str(), args).error(), kNotLoggedIn) << command;
  }
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(MarketplaceCommands, ThePlaceholdersAnswerWithoutTheNetwork) {
  // The "stub" flag marks the empty list as a placeholder and not as a real count of installed
  // plugins.
  EXPECT_EQ(call("marketplace_get_installed").body, (json{{"plugins", json::array()}, {"stub", true}}));
  const testing::Answer uninstall = call("marketplace_uninstall", {{"skill_id", "budget-coach"}});
  EXPECT_FALSE(uninstall.ok);
  EXPECT_EQ(uninstall.error(), "marketplace uninstall not yet implemented");
  // This command succeeds as a call, yet its body says that nothing was installed. The name is
  // just the given id repeated.
  EXPECT_EQ(call("install_featured_skill", {{"skill_id", "featured_x"}}).body,
            (json{{"installed", false}, {"name", "featured_x"}, {"skill_id", "featured_x"}}));
  EXPECT_TRUE(fake.requests().empty());
}

}  // namespace
}  // namespace wexo::cloud
