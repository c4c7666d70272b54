/*
 * Turns the page's marketplace calls into cloud operations and returns their results unchanged.
 * The requesting commands lock CloudState first and keep it in `client` until they return, because
 * the operation works on that shared client. The last three commands take no lock and make no
 * request; they build a fixed answer from at most the skill id.
 */
#include "commands/marketplace.h"

#include <cstdint>

#include "cloud/marketplace.h"

namespace wexo::commands::marketplace {

namespace domain = wexo::cloud;

Result<json> marketplace_search(const host::Call& call) {
  auto client = call.state<CloudState>()->lock();
  return domain::marketplace_search(*client, call.opt_text("query"), call.opt_text("category"));
}

Result<json> marketplace_listing_detail(const host::Call& call) {
  auto client = call.state<CloudState>()->lock();
  return domain::listing_detail(*client, call.text("listing_id"));
}

Result<json> marketplace_reviews(const host::Call& call) {
  auto client = call.state<CloudState>()->lock();
  return domain::listing_reviews(*client, call.text("listing_id"));
}

Result<json> marketplace_submit_review(const host::Call& call) {
  auto client = call.state<CloudState>()->lock();
  // The command table declares `rating` as an unsigned 8-bit argument, so narrowing the integer to
  // that type keeps its value.
  return domain::submit_review(*client, call.text("listing_id"), static_cast<std::uint8_t>(call.integer("rating")),
                               call.opt_text("comment"));
}

Result<json> marketplace_purchase(const host::Call& call) {
  auto client = call.state<CloudState>()->lock();
  // The page's price is not passed on; the listing and skill ids describe the purchase.
  return domain::marketplace_purchase(*client, call.text("listing_id"), call.text("skill_id"));
}

Result<json> marketplace_purchased(const host::Call& call) {
  auto client = call.state<CloudState>()->lock();
  return domain::get_purchases(*client);
}

Result<json> marketplace_install(const host::Call& call) {
  auto client = call.state<CloudState>()->lock();
  return domain::marketplace_install(*client, call.text("skill_id"));
}

Result<json> marketplace_get_installed(const host::Call&) {
  // The `stub` flag tells this placeholder from a real, empty list of plugins.
  return json{{"plugins", json::array()}, {"stub", true}};
}

Result<json> marketplace_uninstall(const host::Call&) { return fail("marketplace uninstall not yet implemented"); }

Result<json> install_featured_skill(const host::Call& call) {
  const std::string skill_id = call.text("skill_id");
  // No listing is looked up, so the id also serves as the name, and `installed` stays false
  // because nothing was installed.
  return json{{"installed", false}, {"name", skill_id}, {"skill_id", skill_id}};
}

}  // namespace wexo::commands::marketplace
