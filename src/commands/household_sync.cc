/*
 * Carries household data between the local store and the cloud, with CloudState locked just for
 * the exchange with the server.
 */
#include "commands/household_sync.h"

#include "cloud/household_sync.h"
#include "teller/household.h"

namespace wexo::commands::household_sync {

namespace household = wexo::teller::household;

Result<json> household_sync_push(const host::Call& call) {
  // A payload that cannot be built ends the push before the lock is taken or anything is sent.
  Result<json> payload = household::build_sync_payload();
  if (!payload) return std::move(payload).take_error();
  auto client = call.state<CloudState>()->lock();
  return wexo::cloud::household_sync_push(*client, *payload);
}

Result<json> household_sync_pull(const host::Call& call) {
  // The lambda limits the lock: `client` is released when it returns, before the merge below.
  Result<json> answer = [&call] {
    auto client = call.state<CloudState>()->lock();
    return wexo::cloud::household_sync_pull(*client);
  }();
  if (!answer) return std::move(answer).take_error();
  return household::merge_sync_payload(*answer);
}

}  // namespace wexo::commands::household_sync
