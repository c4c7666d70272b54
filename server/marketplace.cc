/*
 * Answers the buyer's marketplace routes: each handler checks the request, asks the
 * MarketplaceStore and shapes the result as JSON. The steps run in a fixed order and the first
 * refusal ends the handler, so that order decides which error a caller sees. path_listing finds
 * the listing named in the path, while buyer_and_listing finds the account and the listing named
 * in the body for checkout and install. No state is kept here between requests; purchases, reviews
 * and listings live in the store.
 */
#include "server/marketplace.h"

#include <optional>
#include <string>

#include "common/text.h"
#include "server/auth_routes.h"
#include "server/json_body.h"
#include "server/marketplace_store.h"
#include "server/replies.h"
#include "server/request_parts.h"

namespace wexo::server {
namespace {

constexpr std::string_view kAnonymousReviewer = "Wexo user";

// The needle must be in lower case already, since only `text` is lowered here; "Mail" as a needle
// would never be found.
bool holds(std::string_view text, std::string_view lower_needle) {
  return ascii_lower(text).find(lower_needle) != std::string::npos;
}

Refusal no_listing(std::string_view listing_id) {
  return refuse(404, "LISTING_NOT_FOUND", "There is no listing \"" + std::string(listing_id) + "\".");
}

// The listing of the request's path, or its refusal.
Outcome<json> path_listing(const RoutedRequest& in, Services& services) {
  // Two layers are unpacked: a refusal means that the store failed, while a success holding
  // nothing means that the id is unknown and becomes the 404.
  auto found = or_internal_failure(services.marketplace.listing(in.path_parameter));
  if (!found.ok()) return found.refusal();
  if (!found.value()) return no_listing(in.path_parameter);
  return std::move(*found.value());
}

// Owns both values, so callers that bind references to its members must keep the whole outcome
// alive while they use them.
struct BuyerAndListing {
  Account account;
  json listing;
};

// The signed-in account and the listing that the body's "listing_id"
// names, or the refusal.
Outcome<BuyerAndListing> buyer_and_listing(const RoutedRequest& in, Services& services) {
  // The sign-in is checked before the body is parsed, so a caller without a valid token learns
  // nothing about the body or the listing.
  auto account = signed_in_account(in.request, services);
  if (!account.ok()) return account.refusal();
  auto body = read_json_object(in.request.body());
  if (!body.ok()) return body.refusal();
  auto id = required_text(body.value(), "listing_id");
  if (!id.ok()) return id.refusal();
  auto found = or_internal_failure(services.marketplace.listing(id.value()));
  if (!found.ok()) return found.refusal();
  if (!found.value()) return no_listing(id.value());
  return BuyerAndListing{std::move(account.value()), std::move(*found.value())};
}

// The listing must hold "name" and "listing_id": operator[] on a const json does not check for a
// missing key. The skill's id is the listing's own id.
json installed_reply(const json& listing) {
  return {{"installed", true},
          {"name", listing["name"]},
          {"skill_id", listing["listing_id"]},
          {"listing_id", listing["listing_id"]}};
}

Outcome<json> search(const RoutedRequest& in, Services& services) {
  const Fields fields = parse_fields(in.query);
  auto all = or_internal_failure(services.marketplace.listings());
  if (!all.ok()) return all.refusal();
  json found = json::array();
  for (json& listing : all.value()) {
    if (listing_matches(listing, field(fields, "q"), field(fields, "category"))) found.push_back(std::move(listing));
  }
  // Counted before the move below, which empties `found`; counted after it, the total would be 0.
  const std::size_t total = found.size();
  return json{{"listings", std::move(found)}, {"total", total}};
}

Outcome<json> detail(const RoutedRequest& in, Services& services) {
  auto listing = path_listing(in, services);
  if (!listing.ok()) return listing;
  auto reviews = or_internal_failure(services.marketplace.reviews(in.path_parameter));
  if (!reviews.ok()) return reviews.refusal();
  auto all = or_internal_failure(services.marketplace.listings());
  if (!all.ok()) return all.refusal();
  json related = json::array();
  // Takes the first kMaxRelatedSkills others in the store's order. Categories must be equal to the
  // letter here, whereas the search ignores ASCII case.
  for (json& other : all.value()) {
    if (related.size() == kMaxRelatedSkills) break;
    if (other["listing_id"] != listing.value()["listing_id"] && other["category"] == listing.value()["category"]) {
      related.push_back(std::move(other));
    }
  }
  // Copied while the listing is still whole, because the reply moves the listing away before it
  // reaches the developer.
  json developer = listing.value()["author"];
  return json{{"listing", std::move(listing.value())},
              {"developer", std::move(developer)},
              {"reviews", std::move(reviews.value())},
              {"related_skills", std::move(related)}};
}

Outcome<json> list_reviews(const RoutedRequest& in, Services& services) {
  auto listing = path_listing(in, services);
  if (!listing.ok()) return listing;
  auto reviews = or_internal_failure(services.marketplace.reviews(in.path_parameter));
  if (!reviews.ok()) return reviews.refusal();
  const std::size_t total = reviews.value().size();
  // The average is the "rating" that the listing carries; it is not worked out from the reviews
  // returned beside it.
  return json{{"reviews", std::move(reviews.value())},
              {"total", total},
              {"average_rating", listing.value()["rating"]}};
}

Outcome<json> post_review(const RoutedRequest& in, Services& services) {
  auto account = signed_in_account(in.request, services);
  if (!account.ok()) return account.refusal();
  auto body = read_json_object(in.request.body());
  if (!body.ok()) return body.refusal();
  // A missing rating becomes null and fails the integer test like any other wrong type; 4.0 fails
  // too, being a float. An unsigned value too large for int64 turns negative, as
  // 18446744073709551615 turns into -1, and falls below 1.
  const json rating = body.value().value("rating", json());
  if (!rating.is_number_integer() || rating.get<std::int64_t>() < 1 || rating.get<std::int64_t>() > 5) {
    return refuse(400, "INVALID_REVIEW", "The rating must be a whole number from 1 to 5.");
  }
  // Stays empty when the comment is missing or null, while "" is passed on as a comment. The limit
  // counts bytes, not characters: 1000 two-byte letters just fit into 2000.
  std::optional<std::string> comment;
  if (const auto found = body.value().find("comment"); found != body.value().end() && !found->is_null()) {
    if (!found->is_string() || found->get_ref<const std::string&>().size() > kMaxReviewCommentBytes) {
      return refuse(400, "INVALID_REVIEW",
                    "The comment must be a text of at most " + std::to_string(kMaxReviewCommentBytes) + " bytes.");
    }
    comment = found->get<std::string>();
  }
  // Looked up after the body's checks, so a bad rating for an unknown listing is answered 400, not
  // 404.
  auto listing = path_listing(in, services);
  if (!listing.ok()) return listing;
  const std::string& name = account.value().name;
  // `name` refers into `account`, which must outlive this call. An account without a name is shown
  // as kAnonymousReviewer.
  auto review = or_internal_failure(services.marketplace.put_review(
      in.path_parameter, account.value().id, name.empty() ? kAnonymousReviewer : std::string_view(name),
      rating.get<std::int64_t>(), comment, now_seconds()));
  if (!review.ok()) return review.refusal();
  return json{{"ok", true}, {"review", std::move(review.value())}};
}

Outcome<json> checkout(const RoutedRequest& in, Services& services) {
  auto asked = buyer_and_listing(in, services);
  if (!asked.ok()) return asked.refusal();
  // These names refer into `asked` and copy nothing, so `asked` must not be moved from while they
  // are in use.
  const auto& [account, listing] = asked.value();
  auto added =
      or_internal_failure(services.marketplace.add_purchase(account.id, listing, /*installed=*/true, now_seconds()));
  if (!added.ok()) return added.refusal();
  // The store's own answer detects the second purchase; no separate lookup comes first, which two
  // simultaneous checkouts could both pass.
  if (!added.value()) return refuse(409, "ALREADY_PURCHASED", "You own this skill already.");
  json reply = installed_reply(listing);
  reply["price_cents"] = listing["price_cents"];
  return reply;
}

Outcome<json> list_purchases(const RoutedRequest& in, Services& services) {
  auto account = signed_in_account(in.request, services);
  if (!account.ok()) return account.refusal();
  auto purchases = or_internal_failure(services.marketplace.purchases(account.value().id));
  if (!purchases.ok()) return purchases.refusal();
  return json{{"purchases", std::move(purchases.value())}};
}

Outcome<json> install(const RoutedRequest& in, Services& services) {
  auto asked = buyer_and_listing(in, services);
  if (!asked.ok()) return asked.refusal();
  const auto& [account, listing] = asked.value();
  const std::string listing_id = listing["listing_id"];
  auto owned = or_internal_failure(services.marketplace.has_purchase(account.id, listing_id));
  if (!owned.ok()) return owned.refusal();
  // Ownership is tested first, so a buyer can install again whatever the listing costs now. Not
  // owned, a price of 500 gives 402 and a price of 0 goes on to be acquired below.
  if (!owned.value() && listing["price_cents"].get<std::int64_t>() > 0) {
    return refuse(402, "PURCHASE_REQUIRED", "Buy this skill before installing it.");
  }
  if (owned.value()) {
    if (Status marked = services.marketplace.mark_installed(account.id, listing_id); !marked) {
      return internal_failure(marked.error());
    }
  } else {
    // A free listing is acquired by installing it.
    auto added =
        or_internal_failure(services.marketplace.add_purchase(account.id, listing, /*installed=*/true, now_seconds()));
    // Only a store failure is refused. A false, which checkout answers with 409, still counts as
    // installed here, since the purchase exists either way.
    if (!added.ok()) return added.refusal();
  }
  return installed_reply(listing);
}

}  // namespace

// Both filters must pass: the category has to match as a whole, the query only as a part of one
// field. With the query "MAIL" and no category, a listing named "Email helper" passes, because
// "mail" is found in "email helper".
bool listing_matches(const json& listing, std::string_view query, std::string_view category) {
  if (!category.empty() && ascii_lower(text_member(listing, "category")) != ascii_lower(category)) return false;
  if (query.empty()) return true;
  const std::string needle = ascii_lower(query);
  for (const char* key : {"name", "description", "listing_id"}) {
    if (holds(text_member(listing, key), needle)) return true;
  }
  // A listing without tags yields an empty array and so no match; a tag that is not a string is
  // skipped, because get_ref would throw on it.
  for (const json& tag : listing.value("tags", json::array())) {
    if (tag.is_string() && holds(tag.get_ref<const std::string&>(), needle)) return true;
  }
  return false;
}

// Each ":listing_id" in a path reaches its handler as `path_parameter`; checkout and install read
// the id from the body instead.
std::vector<Route> marketplace_routes() {
  return {
      {http::verb::get, "/marketplace/search", outcome_handler<search>},
      {http::verb::get, "/marketplace/listings/:listing_id", outcome_handler<detail>},
      {http::verb::get, "/marketplace/listings/:listing_id/reviews", outcome_handler<list_reviews>},
      {http::verb::post, "/marketplace/listings/:listing_id/reviews", outcome_handler<post_review>},
      {http::verb::post, "/marketplace/checkout", outcome_handler<checkout>},
      {http::verb::get, "/marketplace/purchases", outcome_handler<list_purchases>},
      {http::verb::post, "/marketplace/install", outcome_handler<install>},
  };
}

}  // namespace wexo::server
