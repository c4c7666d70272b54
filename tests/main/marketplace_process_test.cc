// The real program signed in at the real account server: browsing the
// marketplace signed out, then a review, a purchase and an install that
// come back in the listing and the purchases; the refusals of the server
// reach the page as their texts; the payout account onboards through its
// test link.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/account_server.h"
#include "support/shell_process.h"
#include "support/temp_dir.h"

namespace wexo {
namespace {

// Both tests register this same account, which works because each starts an account server of its
// own.
constexpr const char* kSellerEmail = "ada@example.com";
constexpr const char* kSellerPassword = "a long enough passphrase 42";
// Compared with the refusal character by character, the dash included.
constexpr const char* kNotLoggedIn = "Not logged in \u2014 please sign in first.";

// One running program with its own home directory, talking to the given account server. Tests
// declare the server first, so it is destroyed last and is still there while the program is being
// stopped.
class MarketDesktop {
 public:
  explicit MarketDesktop(const testing::AccountServer& server)
      : shell_(testing::start_shell({"--headless", "--cloud", server.origin()}, {"HOME=" + home_.path().string()})) {}
  ~MarketDesktop() { testing::stop_shell(shell_); }

  // Checks that the command was answered, not that the server agreed: a refusal passed on as an
  // answer also has status 200 and comes back as the body. The check is an EXPECT because gtest's
  // ASSERT macros cannot be used in a function that returns a value.
  json ok(const std::string& command, const json& args = json::object()) {
    const json reply = testing::invoke_shell(shell_, command, args);
    EXPECT_EQ(reply["status"], 200) << command << ": " << reply.dump();
    return reply["body"];
  }
  std::string refused(const std::string& command, const json& args = json::object()) {
    const json reply = testing::invoke_shell(shell_, command, args);
    EXPECT_EQ(reply["status"], 400) << command << ": " << reply.dump();
    // A body that is not text is returned as the whole reply, so the caller's comparison fails and
    // shows what came instead.
    return reply["body"].is_string() ? reply["body"].get<std::string>() : reply.dump();
  }

 private:
  // Must stay declared before shell_: members are initialised in this order and the start of the
  // program reads this path. It is also destroyed after the shell, once the program has been
  // stopped.
  testing::TempDir home_;
  testing::RunningShell shell_;
};

// The steps build on one another: the review sets the rating read later, and the purchase and the
// install fill the list of purchases at the end.
TEST(MarketplaceProcess, SearchDetailReviewPurchaseAndInstallRoundTrip) {
  testing::AccountServer server;
  MarketDesktop desktop(server);

  // Signed out: browsing works, the rest is refused before any request.
  const json found = desktop.ok("marketplace_search", {{"query", "savings"}, {"category", "Travel"}, {"page", 1}});
  // An ASSERT, since the next line reads the first element. Text and category together leave one
  // listing, while the search without arguments below counts 5.
  ASSERT_EQ(found["listings"].size(), 1u) << found.dump();
  EXPECT_EQ(found["listings"][0]["listing_id"], "travel-planner");
  EXPECT_EQ(desktop.ok("marketplace_search")["total"], 5);
  const json detail = desktop.ok("marketplace_listing_detail", {{"listing_id", "budget-coach"}});
  EXPECT_EQ(detail["listing"]["name"], "Budget Coach");
  const json missing = desktop.ok("marketplace_listing_detail", {{"listing_id", "a/b?c"}});
  // Put into the address as it stands, the slash would begin a new path segment and the question
  // mark a query. The full id in the answer shows that it arrived whole.
  EXPECT_EQ(missing["detail"], "There is no listing \"a/b?c\".") << "an error body is an answer; the id one segment";
  // The arguments are complete, so the missing session is the one thing left to refuse.
  EXPECT_EQ(desktop.refused("marketplace_submit_review",
                            {{"skill_id", "budget-coach"}, {"listing_id", "budget-coach"}, {"rating", 5}}),
            kNotLoggedIn);
  EXPECT_EQ(desktop.refused("marketplace_purchased"), kNotLoggedIn);
  EXPECT_EQ(desktop.refused("connect_balance"), kNotLoggedIn);

  desktop.ok("cloud_register", {{"email", kSellerEmail}, {"password", kSellerPassword}, {"display_name", "Ada"}});
  // The code exists once the registration has gone through, and the server hands it to the test.
  // From here on the commands refused above are answered.
  desktop.ok("cloud_verify_email", {{"email", kSellerEmail}, {"code", server.code_for(kSellerEmail)}});

  const json review = desktop.ok("marketplace_submit_review", {{"skill_id", "budget-coach"},
                                                               {"listing_id", "budget-coach"},
                                                               {"rating", 4},
                                                               {"comment", "Keeps me honest"}});
  EXPECT_EQ(review["ok"], true) << review.dump();
  const json reviews = desktop.ok("marketplace_reviews", {{"listing_id", "budget-coach"}, {"sort", "newest"}});
  ASSERT_EQ(reviews["reviews"].size(), 1u) << reviews.dump();
  EXPECT_EQ(reviews["reviews"][0]["comment"], "Keeps me honest");
  EXPECT_EQ(reviews["reviews"][0]["rating"], 4);
  // The name comes from the registration, not from the review's arguments.
  EXPECT_EQ(reviews["reviews"][0]["user_name"], "Ada");
  const json bad = desktop.ok("marketplace_submit_review",
                              {{"skill_id", "budget-coach"}, {"listing_id", "budget-coach"}, {"rating", 9}});
  EXPECT_EQ(bad["code"], "INVALID_REVIEW") << "the server's refusal passes as the answer";
  // The rejected rating of 9 has left no trace: counted beside the 4 it would have made the mean
  // 6.5.
  EXPECT_EQ(desktop.ok("marketplace_listing_detail", {{"listing_id", "budget-coach"}})["listing"]["rating"], 4.0);

  const json bought = desktop.ok("marketplace_purchase",
                                 {{"listing_id", "budget-coach"}, {"skill_id", "budget-coach"}, {"price_cents", 0}});
  EXPECT_EQ(bought["installed"], true);
  EXPECT_EQ(bought["name"], "Budget Coach");
  // Unlike a refused review, a refused purchase fails the command, with the server's text as the
  // error.
  EXPECT_EQ(desktop.refused("marketplace_purchase", {{"listing_id", "budget-coach"}, {"skill_id", "budget-coach"}}),
            "You own this skill already.");
  EXPECT_EQ(desktop.refused("marketplace_purchase", {{"listing_id", "x/y"}, {"skill_id", "x/y"}}),
            "There is no listing \"x/y\".");

  // This listing has to be bought first. The refusal comes as an answer with a code, and the
  // listing must be absent from the purchases below.
  const json paid = desktop.ok("marketplace_install", {{"skill_id", "travel-planner"}});
  EXPECT_EQ(paid["code"], "PURCHASE_REQUIRED") << paid.dump();
  // Installed without a purchase before it, yet it appears among the purchases afterwards.
  const json installed = desktop.ok("marketplace_install", {{"skill_id", "debt-snowball"}});
  EXPECT_EQ(installed, (json{{"installed", true},
                             {"name", "Debt Snowball"},
                             {"skill_id", "debt-snowball"},
                             {"listing_id", "debt-snowball"}}));
  const json purchases = desktop.ok("marketplace_purchased")["purchases"];
  // A set, so the test does not depend on the order in which the purchases are listed.
  std::set<std::string> owned;
  for (const json& purchase : purchases) owned.insert(purchase["listing_id"].get<std::string>());
  EXPECT_EQ(owned, (std::set<std::string>{"budget-coach", "debt-snowball"}));

  // The list stays empty even after the purchase and the install above, and the answer marks
  // itself with "stub".
  EXPECT_EQ(desktop.ok("marketplace_get_installed"), (json{{"plugins", json::array()}, {"stub", true}}));
  EXPECT_EQ(desktop.refused("marketplace_uninstall", {{"skill_id", "debt-snowball"}}),
            "marketplace uninstall not yet implemented");
}

// Follows the payout status from "not_connected" to "active", with the opening of the onboarding
// link as the step between, then tries to delete things the account does not have.
TEST(MarketplaceProcess, ThePayoutAccountAndTheSellersRefusals) {
  testing::AccountServer server;
  MarketDesktop desktop(server);
  desktop.ok("cloud_register", {{"email", kSellerEmail}, {"password", kSellerPassword}, {"display_name", "Ada"}});
  desktop.ok("cloud_verify_email", {{"email", kSellerEmail}, {"code", server.code_for(kSellerEmail)}});

  EXPECT_EQ(desktop.ok("connect_refresh")["stripe_connect_status"], "not_connected");
  const json onboard = desktop.ok("connect_onboard");
  const std::string url = onboard["url"];
  // Must hold before the next step, which cuts the origin off by its length. The slash is part of
  // the check because it has to remain as the start of the request target.
  ASSERT_EQ(url.rfind(server.origin() + "/", 0), 0u) << url;
  // The test opens the link itself, as a browser would: origin plus "/x" is requested as "/x".
  EXPECT_EQ(server.send({.target = url.substr(server.origin().size())}).status, 200);
  EXPECT_EQ(desktop.ok("connect_refresh")["stripe_connect_status"], "active");
  const json balance = desktop.ok("connect_balance");
  EXPECT_EQ(balance["available_cents"], 0);
  EXPECT_EQ(balance["stripe_connect_status"], "active");

  // The test above finds a listing with this id, but this account did not publish it. The refusal
  // has the same wording as the one for the submission id below.
  EXPECT_EQ(desktop.refused("dev_delete_listing", {{"listing_id", "budget-coach"}}),
            "You have nothing with the id \"budget-coach\" to delete.");
  // Dots, slash and question mark must reach the server as part of one id, and the quoted text
  // shows that they do.
  EXPECT_EQ(desktop.refused("dev_delete_submission", {{"submission_id", "../x?y"}}),
            "You have nothing with the id \"../x?y\" to delete.");
}

}  // namespace
}  // namespace wexo
