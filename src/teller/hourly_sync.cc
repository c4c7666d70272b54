/*
 * Syncs the linked accounts' transactions into the store on a repeating timer, then emits the
 * outcome and runs the notification check. The task starts a chain in which each timer callback
 * does one run and then arms the next, so the runs of one chain do not overlap. A run spreads its
 * accounts over threads that share one client, an atomic counter and the decrypted tokens, joins
 * them, and only then wipes the tokens and reports.
 */
#include "teller/hourly_sync.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "common/log.h"
#include "config/settings.h"
#include "teller/account_sync.h"
#include "teller/client.h"
#include "teller/credentials.h"
#include "teller/notifications/check.h"

namespace wexo::teller {
namespace {

constexpr std::chrono::seconds kDefaultInterval{3600};

void report_notifications(const host::Emit& emit) {
  auto checked = notifications::check_and_notify(emit);
  if (!checked) {
    log::warn("[Timer] Notification check failed: " + checked.error());
    return;
  }
  const json& sent = (*checked)["notifications_sent"];
  if (sent.is_number_unsigned() && sent.get<std::uint64_t>() > 0) {
    log::info("[Timer] Sent " + std::to_string(sent.get<std::uint64_t>()) + " notifications after hourly sync");
  }
}

// The runtime outlives every task it runs, so a run may hold it by reference.
void schedule_next(host::Runtime& runtime, host::Emit emit) {
  // The interval is read anew each time a run is armed, so a changed setting counts from the next
  // arming on.
  runtime.run_after(hourly_sync_interval(), [&runtime, emit = std::move(emit)] {
    (void)run_hourly_sync(emit);
    schedule_next(runtime, emit);
  });
}

}  // namespace

std::chrono::seconds hourly_sync_interval() {
  const auto value = config::setting("bank.sync_interval_seconds");
  if (value && value->is_number_integer() && value->get<long long>() > 0) {
    return std::chrono::seconds(value->get<long long>());
  }
  return kDefaultInterval;
}

std::optional<std::size_t> run_hourly_sync(const host::Emit& emit) {
  log::info("[Timer] Hourly Teller sync starting");
  auto listed = load_enrollments();
  if (!listed) return std::nullopt;
  std::size_t accounts = 0;
  for (const TellerEnrollment& enrollment : *listed) accounts += enrollment.accounts.size();
  // Without accounts the run ends here, before any credentials are loaded.
  if (accounts == 0) return std::nullopt;
  auto creds = load_teller_creds();
  if (!creds) return std::nullopt;
  auto bank = client::build_mtls_client(creds->certificate_pem, creds->key_pem);
  if (!bank) return std::nullopt;

  std::atomic<std::size_t> counter{0};
  std::vector<std::string> tokens;  // one per enrollment, wiped after the run
  // The threads hold references to elements of this vector; with room for one token per
  // enrollment, push_back never reallocates and so never moves them.
  tokens.reserve(creds->enrollments.size());
  {
    // Declared after the client, the counter and the tokens, in a scope of its own: its end joins
    // every thread, so the total is final and no thread still reads a token that is being wiped.
    std::vector<std::jthread> syncs;  // joined when the scope ends
    for (const TellerEnrollment& enrollment : creds->enrollments) {
      auto token = decrypt_token(enrollment.access_token_encrypted);
      if (!token) continue;  // this enrollment's accounts wait for a token that decrypts
      tokens.push_back(std::move(*token));
      const std::string& shared_token = tokens.back();
      for (const TellerAccount& account : enrollment.accounts) {
        syncs.emplace_back([&bank, &counter, &shared_token, account_id = account.id] {
          auto stored = sync_account_into_store(**bank, shared_token, account_id);
          if (!stored) {
            log::warn("[Timer] Failed to sync " + account_id + ": " + stored.error());
            return;
          }
          counter += *stored;
        });
      }
    }
  }
  for (std::string& token : tokens) wipe_secret(token);
  const std::size_t total = counter.load();
  log::info("[Timer] Hourly sync complete: " + std::to_string(total) + " new transactions");
  (void)emit("teller_data_refreshed", json{{"new_count", total}});  // a failed emit changes nothing
  report_notifications(emit);
  return total;
}

void hourly_sync_task(host::Runtime& runtime, host::Emit emit) { schedule_next(runtime, std::move(emit)); }

}  // namespace wexo::teller
