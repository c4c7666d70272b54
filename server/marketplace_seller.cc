/*
 * Serves the seller's side of the marketplace: setting up a test payout account, showing its state
 * and the balance, and deleting the seller's own entries. Onboarding takes two requests: `onboard`
 * stores a token's digest and hands out a link with the token itself, then `onboarding_page`
 * digests the token it receives and has the store complete the setup. The other handlers need a
 * signed-in account and pass its id to the store.
 */
#include "server/marketplace_seller.h"

#include <optional>
#include <string>

#include "server/auth_routes.h"
#include "server/marketplace_store.h"
#include "server/replies.h"
#include "server/request_parts.h"
#include "server/tokens.h"

namespace wexo::server {
namespace {

constexpr std::string_view kOnboardingPath = "/developer/stripe/test-onboarding";
// Blocks every load and script; inline styles are let through because `page` styles its body with
// a style attribute.
constexpr std::string_view kPageCsp = "default-src 'none'; style-src 'unsafe-inline'";
constexpr std::string_view kPayoutIdPrefix = "acct_test_";

// No account is "not_connected", one whose onboarding is unfinished is "pending", and a completed
// one is "active".
std::string_view connect_status(const std::optional<PayoutAccount>& account) {
  if (!account) return "not_connected";
  return account->active ? "active" : "pending";
}

// Both texts go into the HTML unescaped, so pass fixed text only, never anything taken from a
// request.
std::string page(std::string_view title, std::string_view sentence) {
  return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + std::string(title) +
         "</title></head><body style=\"font-family:sans-serif;margin:4em auto;max-width:32em\"><h1>" +
         std::string(title) + "</h1><p>" + std::string(sentence) + "</p></body></html>";
}

Outcome<std::optional<PayoutAccount>> payout_of(const Account& account, Services& services) {
  return or_internal_failure(services.marketplace.payout_account(account.id));
}

Outcome<json> onboard(const RoutedRequest& in, Services& services) {
  auto account = signed_in_account(in.request, services);
  if (!account.ok()) return account.refusal();
  // Two independent tokens, because the payout id is shown in replies and must reveal nothing
  // about the link's secret.
  const std::optional<std::string> link = new_token();
  const std::optional<std::string> payout_id = new_token();
  if (!link || !payout_id) return internal_failure("the random source failed");
  // The store gets only the link token's digest, so the stored value cannot be used as a link. The
  // reply takes the id from the returned account, not from the one proposed here.
  auto payout = or_internal_failure(services.marketplace.open_onboarding(
      account.value().id, std::string(kPayoutIdPrefix) + payout_id->substr(0, 16), token_digest(*link),
      now_seconds() + kOnboardingLinkSeconds));
  if (!payout.ok()) return payout.refusal();
  // `services.origin` must be set before requests are served; main fills it in once the port is
  // bound and before the io_context runs.
  const std::string url = services.origin + std::string(kOnboardingPath) + "?link=" + *link;
  return json{{"url", url},
              {"onboarding_url", url},
              {"account_id", payout.value().payout_account_id},
              {"stripe_connect_status", connect_status(payout.value())}};
}

// Opened in a browser, so it asks for no access token: holding the link is enough. It builds its
// own HTML response, which is why the route table lists it without outcome_handler.
Response onboarding_page(const RoutedRequest& in, Services& services) {
  const std::string link(field(parse_fields(in.query), "link"));
  // A missing or empty link counts as not valid without asking the store, and gets the same 404
  // page as an expired or used one.
  auto completed = or_internal_failure(
      link.empty() ? Result<bool>(false) : services.marketplace.complete_onboarding(token_digest(link), now_seconds()));
  if (!completed.ok()) return refusal_reply(in.request, completed.refusal());
  if (!completed.value()) {
    return html_reply(in.request, http::status::not_found,
                      page("Link not valid", "This onboarding link has expired or was used already. Start the "
                                             "payout setup again in Wexo."),
                      kPageCsp);
  }
  return html_reply(in.request, http::status::ok,
                    page("Payout account ready",
                         "Your test payout account is set up. You can close this page and return to Wexo."),
                    kPageCsp);
}

Outcome<json> refresh(const RoutedRequest& in, Services& services) {
  auto account = signed_in_account(in.request, services);
  if (!account.ok()) return account.refusal();
  auto payout = payout_of(account.value(), services);
  if (!payout.ok()) return payout.refusal();
  // The test for an account comes first, since `active` can't be read from an empty optional. All
  // three flags below follow this one value.
  const bool active = payout.value() && payout.value()->active;
  return json{{"account_id", payout.value() ? json(payout.value()->payout_account_id) : json(nullptr)},
              {"stripe_connect_status", connect_status(payout.value())},
              {"charges_enabled", active},
              {"payouts_enabled", active},
              {"details_submitted", active}};
}

Outcome<json> balance(const RoutedRequest& in, Services& services) {
  auto account = signed_in_account(in.request, services);
  if (!account.ok()) return account.refusal();
  auto payout = payout_of(account.value(), services);
  if (!payout.ok()) return payout.refusal();
  auto sales = or_internal_failure(services.marketplace.balance(account.value().id, now_seconds()));
  if (!sales.ok()) return sales.refusal();
  // Held and escrow are one figure under two names. The paid-out and stripe_ amounts are fixed at
  // 0, not read from the store.
  return json{{"held_cents", sales.value().held_cents},
              {"escrow_cents", sales.value().held_cents},
              {"available_cents", sales.value().available_cents},
              {"paid_out_cents", 0},
              {"stripe_connect_status", connect_status(payout.value())},
              {"stripe_available_cents", 0},
              {"stripe_pending_cents", 0},
              {"currency", "usd"}};
}

using Removal = Result<bool> (MarketplaceStore::*)(std::string_view, std::string_view);

// The store method is a template argument, so each one gives a plain function that outcome_handler
// can take. The account's id goes along with the entry's id, and a false from the store becomes
// the 404.
template <Removal remove>
Outcome<json> delete_own(const RoutedRequest& in, Services& services) {
  auto account = signed_in_account(in.request, services);
  if (!account.ok()) return account.refusal();
  auto removed = or_internal_failure((services.marketplace.*remove)(account.value().id, in.path_parameter));
  if (!removed.ok()) return removed.refusal();
  if (!removed.value()) {
    return refuse(404, "NOT_FOUND", "You have nothing with the id \"" + in.path_parameter + "\" to delete.");
  }
  return json{{"ok", true}, {"deleted", in.path_parameter}};
}

}  // namespace

// The page's route and the link built in `onboard` share kOnboardingPath, so that a changed path
// cannot break the links.
std::vector<Route> marketplace_seller_routes() {
  return {
      {http::verb::post, "/developer/stripe/onboard", outcome_handler<onboard>},
      {http::verb::get, std::string(kOnboardingPath), onboarding_page},
      {http::verb::post, "/connect/refresh", outcome_handler<refresh>},
      {http::verb::get, "/developer/balance", outcome_handler<balance>},
      {http::verb::delete_, "/developer/listings/:listing_id",
       outcome_handler<delete_own<&MarketplaceStore::remove_listing>>},
      {http::verb::delete_, "/developer/submissions/:submission_id",
       outcome_handler<delete_own<&MarketplaceStore::remove_submission>>},
  };
}

}  // namespace wexo::server
