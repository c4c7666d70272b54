// The account server's marketplace through the real executable: browsing
// its catalogue signed out, reviews, checkout, purchases and installs per
// account, the payout account's onboarding link, balance and status, and
// deleting a seller's own listings and submissions; then the pure search
// filter and path matching.
#include "server/marketplace.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "account_server/account_fixture.h"
#include "server/marketplace_store.h"
#include "server/routes.h"
#include "server/sqlite_db.h"

namespace wexo::testing {
namespace {

// One helper sends the requests, adding a bearer token only when one is given and a JSON body only
// when one is passed, so signed-out and signed-in calls differ just in their arguments. Tests
// start from a fresh server with its catalogue of five listings, act as one or two accounts, and
// check what one account's writes change for the other and for signed-out readers. The seller test
// also writes straight to the server's database, and its requests then read those rows. The last
// two tests call the filter and the path matcher in-process.
Reply call(const AccountServer& server, const std::string& method, const std::string& target,
           const std::string& token = "", const std::optional<json>& body = std::nullopt) {
  HttpCall request{.method = method, .target = target};
  if (!token.empty()) request.headers["Authorization"] = "Bearer " + token;
  if (body) {
    request.headers["Content-Type"] = "application/json";
    request.body = body->dump();
  }
  return as_reply(server.send(request));
}

// Keeps the order of the reply, so comparing the result with a list checks the sorting as well as
// the contents.
std::vector<std::string> ids_of(const json& listings) {
  std::vector<std::string> ids;
  for (const json& listing : listings) ids.push_back(listing["listing_id"]);
  return ids;
}

// A store on the running server's own database file, to add what no
// endpoint adds (a seller's listings and submissions).
std::unique_ptr<server::MarketplaceStore> open_store_of(const AccountServer& server) {
  auto store = server::MarketplaceStore::open(server.data_dir() / "accounts.db");
  // EXPECT is used because the fatal ASSERT macros return without a value and do not compile in a
  // function that returns one. The caller must therefore check for null before using the store.
  EXPECT_TRUE(store.ok()) << store.error();
  return store.ok() ? std::move(*store) : nullptr;
}

TEST(AccountServerMarketplace, BrowsingNeedsNoAccount) {
  AccountServer server;
  const Reply all = call(server, "GET", "/marketplace/search");
  ASSERT_EQ(all.status, 200) << all.body;
  EXPECT_EQ(all.body["total"], 5);
  // Nothing has been downloaded on a fresh server, so the listings fall back to name order.
  EXPECT_EQ(ids_of(all.body["listings"]), (std::vector<std::string>{"budget-coach", "debt-snowball",
                                                                     "subscription-auditor", "tax-prep-helper",
                                                                     "travel-planner"}));
  struct Case {
    const char* target;
    std::vector<std::string> ids;
  };
  // An empty q filters nothing, and letter case is ignored in both filters. Given together, both
  // must hold: "savings" alone finds two listings, with the category Travel only one. In the last
  // case %26 has to be decoded after the query is split at "&"; decoded earlier, q would be empty
  // and all five listings would come back.
  const Case cases[] = {
      {"/marketplace/search?q=", {"budget-coach", "debt-snowball", "subscription-auditor", "tax-prep-helper",
                                  "travel-planner"}},
      {"/marketplace/search?q=SAVINGS", {"subscription-auditor", "travel-planner"}},
      {"/marketplace/search?q=tax%20return", {"tax-prep-helper"}},
      {"/marketplace/search?category=tax", {"tax-prep-helper"}},
      {"/marketplace/search?q=savings&category=Travel", {"travel-planner"}},
      {"/marketplace/search?q=%26%2F", {}},
  };
  for (const Case& c : cases) {
    const Reply found = call(server, "GET", c.target);
    // A failed status ends the whole test here, because the next line reads a listings member that
    // an error reply need not have.
    ASSERT_EQ(found.status, 200) << c.target;
    EXPECT_EQ(ids_of(found.body["listings"]), c.ids) << c.target;
  }

  const Reply detail = call(server, "GET", "/marketplace/listings/tax-prep-helper");
  ASSERT_EQ(detail.status, 200) << detail.body;
  EXPECT_EQ(detail.body["listing"]["name"], "Tax Prep Helper");
  EXPECT_EQ(detail.body["listing"]["price_cents"], 499);
  EXPECT_EQ(detail.body["developer"]["name"], "Wexo");
  // A listing without reviews answers with an empty array, not with null or a missing member.
  EXPECT_EQ(detail.body["reviews"], json::array());
  EXPECT_EQ(detail.body["related_skills"], json::array());

  // %2F and %3F stand for "/" and "?". The path has to be split into segments before it is
  // decoded, or this id would fall apart into two segments and a query.
  const Reply unknown = call(server, "GET", "/marketplace/listings/a%2Fb%3Fc");
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(refusal_code(unknown), "LISTING_NOT_FOUND");
  EXPECT_EQ(unknown.body["detail"], "There is no listing \"a/b?c\".") << "the encoded segment is one id";
  EXPECT_EQ(call(server, "GET", "/marketplace/listings/a%2Fb%3Fc/reviews").status, 404);
  // An empty id segment matches no route, so it is refused as well.
  EXPECT_EQ(call(server, "GET", "/marketplace/listings//reviews").status, 404);
}

TEST(AccountServerMarketplace, ReviewsArePerAccountAndChecked) {
  AccountServer server;
  const std::string ada = verified_account(server, "ada@example.test", "ada password 1")["access_token"];
  const std::string bob = verified_account(server, "bob@example.test", "bob password 1")["access_token"];
  const std::string path = "/marketplace/listings/budget-coach/reviews";

  // The rating is a valid one, so the missing token is the only ground for refusal.
  EXPECT_EQ(refusal_code(call(server, "POST", path, "", json{{"rating", 5}})), "INVALID_TOKEN");
  struct Bad {
    const char* name;
    json body;
  };
  // Ratings 0 and 6 are refused, while 2, 4 and 5 are accepted below; 4.5 is refused rather than
  // rounded. The long comment is a single byte over the limit.
  const Bad bad[] = {
      {"rating 0", {{"rating", 0}}},
      {"rating 6", {{"rating", 6}}},
      {"rating fractional", {{"rating", 4.5}}},
      {"rating missing", {{"comment", "x"}}},
      {"comment a number", {{"rating", 3}, {"comment", 3}}},
      {"comment too long", {{"rating", 3}, {"comment", std::string(server::kMaxReviewCommentBytes + 1, 'x')}}},
  };
  for (const Bad& b : bad) {
    const Reply refused = call(server, "POST", path, ada, b.body);
    EXPECT_EQ(refused.status, 400) << b.name;
    EXPECT_EQ(refusal_code(refused), "INVALID_REVIEW") << b.name;
  }
  EXPECT_EQ(refusal_code(call(server, "POST", "/marketplace/listings/nope/reviews", ada, json{{"rating", 3}})),
            "LISTING_NOT_FOUND");

  // A null comment is accepted and comes back as null, unlike the number refused above.
  const Reply first = call(server, "POST", path, ada, json{{"rating", 2}, {"comment", nullptr}});
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.body["review"]["user_name"], "Ada");
  EXPECT_EQ(first.body["review"]["comment"], nullptr);
  ASSERT_EQ(call(server, "POST", path, ada, json{{"rating", 4}, {"comment", "Better now"}}).status, 200);
  ASSERT_EQ(call(server, "POST", path, bob, json{{"rating", 5}, {"comment", "Great"}}).status, 200);

  const Reply listed = call(server, "GET", path);
  ASSERT_EQ(listed.status, 200) << listed.body;
  EXPECT_EQ(listed.body["total"], 2) << "Ada's second review replaced her first";
  // Ada's 4 and Bob's 5 average 4.5. Had her first rating of 2 been kept, the three would average
  // about 3.67.
  EXPECT_EQ(listed.body["average_rating"], 4.5);
  std::vector<std::string> comments;
  // The conversion to a string throws on null, so Ada's replaced review, whose comment was null,
  // would also be noticed here. The set then compares the comments without fixing their order.
  for (const json& review : listed.body["reviews"]) comments.push_back(review["comment"]);
  EXPECT_EQ(std::set<std::string>(comments.begin(), comments.end()), (std::set<std::string>{"Better now", "Great"}));
  // The listing's own count and the reviews embedded in its detail must follow the same two
  // reviews.
  const Reply detail = call(server, "GET", "/marketplace/listings/budget-coach");
  EXPECT_EQ(detail.body["listing"]["review_count"], 2);
  EXPECT_EQ(detail.body["reviews"].size(), 2u);
}

TEST(AccountServerMarketplace, CheckoutPurchasesAndInstallsArePerAccount) {
  AccountServer server;
  const std::string ada = verified_account(server, "ada@example.test", "ada password 1")["access_token"];
  const std::string bob = verified_account(server, "bob@example.test", "bob password 1")["access_token"];
  for (const char* target : {"/marketplace/purchases"}) {
    EXPECT_EQ(refusal_code(call(server, "GET", target)), "INVALID_TOKEN");
  }
  EXPECT_EQ(refusal_code(call(server, "POST", "/marketplace/checkout", "", json{{"listing_id", "budget-coach"}})),
            "INVALID_TOKEN");
  // An account that has acquired nothing gets an empty list, not an error.
  EXPECT_EQ(call(server, "GET", "/marketplace/purchases", ada).body, (json{{"purchases", json::array()}}));

  const Reply bought = call(server, "POST", "/marketplace/checkout", ada,
                            json{{"listing_id", "tax-prep-helper"}, {"skill_id", "tax-prep-helper"}});
  ASSERT_EQ(bought.status, 200) << bought.body;
  // The whole object is compared, so an extra member would fail the test too.
  EXPECT_EQ(bought.body, (json{{"installed", true},
                               {"name", "Tax Prep Helper"},
                               {"skill_id", "tax-prep-helper"},
                               {"listing_id", "tax-prep-helper"},
                               {"price_cents", 499}}));
  // This request leaves out skill_id, yet it is refused for the earlier purchase and not for its
  // form: the listing id is enough.
  const Reply again = call(server, "POST", "/marketplace/checkout", ada, json{{"listing_id", "tax-prep-helper"}});
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(refusal_code(again), "ALREADY_PURCHASED");
  EXPECT_EQ(refusal_code(call(server, "POST", "/marketplace/checkout", ada, json{{"listing_id", "nope"}})),
            "LISTING_NOT_FOUND");
  // A body without a listing id is a malformed request, kept apart from a well-formed id that
  // names no listing.
  EXPECT_EQ(refusal_code(call(server, "POST", "/marketplace/checkout", ada, json::object())), "INVALID_REQUEST");

  // Bob has not bought this priced listing, and installing does not buy it for him. The refusal
  // must leave no trace, since his purchases are later expected to hold only the free one.
  const Reply paid = call(server, "POST", "/marketplace/install", bob, json{{"listing_id", "travel-planner"}});
  EXPECT_EQ(paid.status, 402);
  EXPECT_EQ(refusal_code(paid), "PURCHASE_REQUIRED");
  const Reply free = call(server, "POST", "/marketplace/install", bob, json{{"listing_id", "debt-snowball"}});
  ASSERT_EQ(free.status, 200) << free.body;
  // The answer to an install has no price_cents, unlike the answer to a checkout.
  EXPECT_EQ(free.body, (json{{"installed", true},
                             {"name", "Debt Snowball"},
                             {"skill_id", "debt-snowball"},
                             {"listing_id", "debt-snowball"}}));
  EXPECT_EQ(call(server, "POST", "/marketplace/install", ada, json{{"listing_id", "tax-prep-helper"}}).status, 200)
      << "a bought listing installs";

  const json ada_purchases = call(server, "GET", "/marketplace/purchases", ada).body["purchases"];
  // Ada's refused second checkout and her later install of the same listing add no further rows.
  ASSERT_EQ(ada_purchases.size(), 1u) << ada_purchases;
  EXPECT_EQ(ada_purchases[0]["listing_id"], "tax-prep-helper");
  EXPECT_EQ(ada_purchases[0]["skill_name"], "Tax Prep Helper");
  EXPECT_EQ(ada_purchases[0]["price_cents"], 499);
  EXPECT_EQ(ada_purchases[0]["status"], "completed");
  EXPECT_EQ(ada_purchases[0]["installed"], true);
  // These are compared as strings, which orders the times correctly only while both are written in
  // one fixed-width form with the largest unit first.
  EXPECT_GT(ada_purchases[0]["refund_eligible_until"].get<std::string>(),
            ada_purchases[0]["purchased_at"].get<std::string>());
  const json bob_purchases = call(server, "GET", "/marketplace/purchases", bob).body["purchases"];
  ASSERT_EQ(bob_purchases.size(), 1u) << bob_purchases;
  EXPECT_EQ(bob_purchases[0]["listing_id"], "debt-snowball") << "a free install is an acquisition";

  const Reply all = call(server, "GET", "/marketplace/search");
  // Ada acquired tax-prep-helper and Bob debt-snowball, so with equal downloads the name decides.
  // Ada both bought and installed hers; if that put it ahead in downloads, it would come first
  // here.
  EXPECT_EQ(ids_of(all.body["listings"])[0], "debt-snowball") << "most downloaded first, then by name";
}

TEST(AccountServerMarketplace, ThePayoutAccountOnboardsThroughItsTestLink) {
  AccountServer server;
  const std::string ada = verified_account(server, "ada@example.test", "ada password 1")["access_token"];
  for (const auto& [method, target] : std::vector<std::pair<std::string, std::string>>{
           {"POST", "/developer/stripe/onboard"}, {"POST", "/connect/refresh"}, {"GET", "/developer/balance"}}) {
    EXPECT_EQ(refusal_code(call(server, method, target, "", json::object())), "INVALID_TOKEN") << target;
  }
  // Before any onboarding, a refresh succeeds and reports a null account with every flag false.
  EXPECT_EQ(call(server, "POST", "/connect/refresh", ada, json::object()).body,
            (json{{"account_id", nullptr},
                  {"stripe_connect_status", "not_connected"},
                  {"charges_enabled", false},
                  {"payouts_enabled", false},
                  {"details_submitted", false}}));

  const Reply onboard = call(server, "POST", "/developer/stripe/onboard", ada, json::object());
  ASSERT_EQ(onboard.status, 200) << onboard.body;
  const std::string url = onboard.body["url"];
  EXPECT_EQ(onboard.body["onboarding_url"], url);
  // Asking for a link creates the payout account but leaves it pending; only opening the link
  // makes it active.
  EXPECT_EQ(onboard.body["stripe_connect_status"], "pending");
  const std::string prefix = server.origin() + "/developer/stripe/test-onboarding?link=";
  // rfind with position 0 looks only at the start of the text, so this is a prefix check. It is
  // fatal because the origin is cut off the front of the url further down.
  ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
  const std::string account_id = onboard.body["account_id"];
  EXPECT_EQ(account_id.rfind("acct_test_", 0), 0u) << account_id;
  // A refresh reads the status and does not advance it, so the account is still pending while the
  // link is unopened.
  EXPECT_EQ(call(server, "POST", "/connect/refresh", ada, json::object()).body["stripe_connect_status"], "pending");

  // The request takes a path and query, not a full url, so the origin is removed.
  const std::string target = url.substr(server.origin().size());
  // The wrong link is tried first, which also shows that a failed attempt does not use up the real
  // one.
  EXPECT_EQ(server.send({.target = "/developer/stripe/test-onboarding?link=wrong"}).status, 404);
  // No token is sent: the value in the link alone decides which payout account is completed.
  const HttpReply page = server.send({.target = target});
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("Payout account ready"), std::string::npos) << page.body;
  EXPECT_EQ(server.send({.target = target}).status, 404) << "a link serves once";

  const Reply refreshed = call(server, "POST", "/connect/refresh", ada, json::object());
  // The account id is the one given at onboarding, so opening the link updated that account and
  // made no second one.
  EXPECT_EQ(refreshed.body, (json{{"account_id", account_id},
                                  {"stripe_connect_status", "active"},
                                  {"charges_enabled", true},
                                  {"payouts_enabled", true},
                                  {"details_submitted", true}}));
  EXPECT_EQ(call(server, "POST", "/developer/stripe/onboard", ada, json::object()).body["account_id"], account_id)
      << "a new link for the same payout account";
}

TEST(AccountServerMarketplace, SellersSeeTheirSalesAndDeleteOnlyWhatIsTheirs) {
  AccountServer server;
  // The whole account is kept because both parts are needed: requests are signed with the token,
  // while the store identifies a seller by the user id.
  const json ada_account = verified_account(server, "ada@example.test", "ada password 1");
  const std::string ada = ada_account["access_token"];
  const std::string ada_id = ada_account["user"]["id"];
  const std::string bob = verified_account(server, "bob@example.test", "bob password 1")["access_token"];
  auto store = open_store_of(server);
  ASSERT_TRUE(store);
  // The server reads this row from the shared database file while it runs, so the listing can be
  // browsed and bought without a restart. Its price of 1200 is the amount that the balance checks
  // below expect.
  ASSERT_TRUE(store
                  ->add_listing({.listing_id = "ada-skill",
                                 .seller_account_id = ada_id,
                                 .author_name = "Ada",
                                 .name = "Ada's Skill",
                                 .description = "d",
                                 .category = "Budgeting",
                                 .tags = {"ada"},
                                 .price_cents = 1200},
                                server::now_seconds())
                  .ok());
  ASSERT_TRUE(store->add_submission("sub-1", ada_id, "Draft", server::now_seconds()).ok());

  EXPECT_EQ(call(server, "GET", "/marketplace/listings/budget-coach").body["related_skills"][0]["listing_id"],
            "ada-skill");
  ASSERT_EQ(call(server, "POST", "/marketplace/checkout", bob, json{{"listing_id", "ada-skill"}}).status, 200);
  const Reply balance = call(server, "GET", "/developer/balance", ada);
  ASSERT_EQ(balance.status, 200) << balance.body;
  // Bob's payment of 1200 is credited in full but held, so nothing is available yet. Ada has no
  // payout account, and the sale counts all the same.
  EXPECT_EQ(balance.body, (json{{"held_cents", 1200},
                                {"escrow_cents", 1200},
                                {"available_cents", 0},
                                {"paid_out_cents", 0},
                                {"stripe_connect_status", "not_connected"},
                                {"stripe_available_cents", 0},
                                {"stripe_pending_cents", 0},
                                {"currency", "usd"}}));
  // Buying does not touch the buyer's own seller balance.
  EXPECT_EQ(call(server, "GET", "/developer/balance", bob).body["held_cents"], 0);

  struct Case {
    const char* name;
    std::string token;
    std::string target;
    int status;
  };
  // The order matters. Bob's attempts come before Ada's, while her listing and submission still
  // exist, so his 404 is about ownership; the repeated delete has to follow the successful one.
  // Something owned by another account gets the same answer as something that does not exist, so
  // the reply does not tell the two apart.
  const Case cases[] = {
      {"another's listing", bob, "/developer/listings/ada-skill", 404},
      {"the catalogue's", ada, "/developer/listings/budget-coach", 404},
      {"another's submission", bob, "/developer/submissions/sub-1", 404},
      {"own listing", ada, "/developer/listings/ada-skill", 200},
      {"own listing again", ada, "/developer/listings/ada-skill", 404},
      {"own submission", ada, "/developer/submissions/sub-1", 200},
      {"encoded id", ada, "/developer/submissions/a%2Fb%3Fc", 404},
  };
  for (const Case& c : cases) {
    const Reply reply = call(server, "DELETE", c.target, c.token);
    EXPECT_EQ(reply.status, c.status) << c.name;
    if (c.status == 404) {
      EXPECT_EQ(refusal_code(reply), "NOT_FOUND") << c.name;
    }
  }
  // The message names the decoded id, so the segment was decoded once after the route was matched.
  EXPECT_EQ(call(server, "DELETE", "/developer/submissions/a%2Fb%3Fc", ada).body["detail"],
            "You have nothing with the id \"a/b?c\" to delete.");
  EXPECT_EQ(call(server, "GET", "/marketplace/listings/ada-skill").status, 404);
  // The listing is gone by now, so the purchase has to supply the skill's name without it.
  const json purchases = call(server, "GET", "/marketplace/purchases", bob).body["purchases"];
  ASSERT_EQ(purchases.size(), 1u);
  EXPECT_EQ(purchases[0]["skill_name"], "Ada's Skill") << "a purchase outlives its listing";
  // Deleting the listing does not take back the money from its sale.
  EXPECT_EQ(call(server, "GET", "/developer/balance", ada).body["held_cents"], 1200);
}

TEST(AccountServerMarketplace, TheSearchFilter) {
  const json listing = {{"listing_id", "tax-prep"},
                        {"name", "Tax Helper"},
                        {"description", "Deductions by year"},
                        {"category", "Tax"},
                        {"tags", {"irs", "yearly"}}};
  struct Case {
    const char* query;
    const char* category;
    bool matches;
  };
  // Each query that matches is found in a particular member: "helper" in the name, "DEDUCTIONS" in
  // the description, "tax-p" in the listing id and "IRS" in the tags. An empty query or category
  // accepts everything, and when both are given, both have to match.
  const Case cases[] = {
      {"", "", true},          {"helper", "", true},  {"DEDUCTIONS", "", true}, {"tax-p", "", true},
      {"IRS", "", true},       {"monthly", "", false}, {"", "tax", true},       {"", "Travel", false},
      {"helper", "Tax", true}, {"helper", "Debt", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(server::listing_matches(listing, c.query, c.category), c.matches) << c.query << "|" << c.category;
  }
}

TEST(AccountServerRoutes, PathPatternsTakeOneDecodedSegment) {
  struct Case {
    const char* pattern;
    const char* path;
    std::optional<std::string> parameter;
  };
  // A match without a parameter gives "", and no match gives nullopt, so an empty segment must be
  // refused or it would look like a match. A raw slash starts a new segment, while %2F stays
  // inside one. For "/m/listings/reviews", comparing only the text before and after the parameter
  // is not enough: "/m/listings/" (12 characters) and "/reviews" (8) both fit, but they share a
  // slash in a path of 19.
  const Case cases[] = {
      {"/auth/login", "/auth/login", ""},
      {"/auth/login", "/auth/login/", std::nullopt},
      {"/auth/:provider", "/auth/google", "google"},
      {"/auth/:provider", "/auth/", std::nullopt},
      {"/auth/:provider", "/auth/a/b", std::nullopt},
      {"/m/listings/:id", "/m/listings/a%2Fb%3Fc", "a/b?c"},
      {"/m/listings/:id/reviews", "/m/listings/l1/reviews", "l1"},
      {"/m/listings/:id/reviews", "/m/listings/a%2Fb/reviews", "a/b"},
      {"/m/listings/:id/reviews", "/m/listings//reviews", std::nullopt},
      {"/m/listings/:id/reviews", "/m/listings/a/b/reviews", std::nullopt},
      {"/m/listings/:id/reviews", "/m/listings/l1", std::nullopt},
      {"/m/listings/:id/reviews", "/m/listings/reviews", std::nullopt},
      {"/m/listings/:id", "/m/listings/l1/reviews", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(server::match_route_path(c.pattern, c.path), c.parameter) << c.pattern << " " << c.path;
  }
}

}  // namespace
}  // namespace wexo::testing
