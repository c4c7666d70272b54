/*
 * Locks the shared cloud client, makes one cloud call with it and returns that call's result. The
 * guard is a local variable, so the lock is released only after the result has been formed.
 */
#include "commands/seller.h"

#include "cloud/seller.h"

namespace wexo::commands::seller {

namespace domain = wexo::cloud;

Result<json> connect_onboard(const host::Call& call) {
  auto client = call.state<CloudState>()->lock();
  return domain::get_connect_onboard_url(*client);
}

Result<json> connect_balance(const host::Call& call) {
  auto client = call.state<CloudState>()->lock();
  return domain::connect_balance(*client);
}

Result<json> connect_refresh(const host::Call& call) {
  auto client = call.state<CloudState>()->lock();
  return domain::connect_refresh(*client);
}

Result<json> dev_delete_listing(const host::Call& call) {
  auto client = call.state<CloudState>()->lock();
  // The id goes on as the page sent it; an empty one is not refused here.
  return domain::delete_listing(*client, call.text("listing_id"));
}

Result<json> dev_delete_submission(const host::Call& call) {
  auto client = call.state<CloudState>()->lock();
  return domain::delete_submission(*client, call.text("submission_id"));
}

}  // namespace wexo::commands::seller
