/*
 * Links a bank through the browser. start_bank_link starts a local callback server, opens its
 * start page and returns, while a spawned task waits on the server's channel. When an enrollment
 * arrives, that task has save_new_enrollment list the accounts, encrypt the token, store the entry
 * and sync the transactions once. Failures up to the opening of the browser come back as a Status;
 * whatever happens later is reported by one "teller_enrollment_complete" event.
 */
#include "teller/link_flow.h"

#include <variant>

#include "cloud/dpapi.h"
#include "common/base64.h"
#include "common/log.h"
#include "host/opener.h"
#include "teller/account_sync.h"
#include "teller/client.h"
#include "teller/credentials.h"
#include "teller/neighbours.h"
#include "vault/vault.h"

namespace wexo::teller {
namespace {

// How long the command waits to learn whether the browser could be opened.
constexpr std::chrono::milliseconds kOpenerWait{5000};

json enrollment_object(const std::string& enrollment_id, const std::string& institution,
                       const std::string& token_blob_base64, const std::vector<TellerAccount>& accounts) {
  json listed = json::array();
  for (const TellerAccount& account : accounts) listed.push_back(account_to_json(account));
  return json{{"access_token_encrypted", token_blob_base64},
              {"accounts", std::move(listed)},
              {"enrollment_id", enrollment_id},
              {"institution_name", institution}};
}

// A failing account is logged and the next one is tried. The enrollment is already stored by then,
// so a failed sync does not make the link fail.
void first_sync(const client::BankClient& bank, const std::string& token, const std::vector<TellerAccount>& accounts) {
  for (const TellerAccount& account : accounts) {
    auto stored = sync_account_into_store(bank, token, account.id);
    if (!stored) {
      log::warn("[Teller] Failed to auto-sync transactions for " + account.id + ": " + stored.error());
    } else if (*stored > 0) {
      log::info("[Teller] Auto-synced " + std::to_string(*stored) + " new transactions for account " + account.id);
    }
  }
}

json failure(std::string text) { return json{{"error", std::move(text)}, {"success", false}}; }

}  // namespace

// Returns the institution's name. The list of accounts and the encrypted token are obtained before
// the stored enrollments are touched, so a failure in either leaves them as they were.
Result<std::string> save_new_enrollment(TellerEnrollmentResult result) {
  // The destructor wipes the plain token on every way out, early returns included. It holds a
  // reference to the parameter, which outlives it, and the token stays usable up to the sync at
  // the end.
  struct Wipe {
    std::string& token;
    ~Wipe() { wipe_secret(token); }
  } wipe{result.access_token};

  auto creds = load_teller_creds();
  if (!creds) return std::move(creds).take_error();
  auto bank = client::build_mtls_client(creds->certificate_pem, creds->key_pem);
  if (!bank) return std::move(bank).take_error();
  auto accounts = client::list_accounts(**bank, result.access_token);
  if (!accounts) return std::move(accounts).take_error();
  // The first account's institution names the whole enrollment. An enrollment without accounts is
  // still stored, under the fallback name.
  const std::string institution = accounts->empty() ? "Unknown Bank" : accounts->front().institution;

  auto blob = cloud::dpapi::protect(result.access_token);
  if (!blob) return fail("DPAPI protect failed: " + blob.error());
  const json entry = enrollment_object(result.enrollment_id, institution, base64::encode(*blob), *accounts);

  // Replaces instead of adding when the id is already there: a list of A, B, C and a new B becomes
  // A, C, B. Linking the same enrollment again thus leaves one entry, with the new token and
  // accounts.
  Status saved = update_enrollments([&](json& list) -> Status {
    json kept = json::array();
    for (json& element : list) {
      const auto id = element.is_object() ? element.find("enrollment_id") : element.end();
      // The order of the tests matters: `id` may be dereferenced only when it was found, and
      // get_ref throws when the value is not a string. Elements without a text id never match and
      // are kept.
      const bool same = element.is_object() && id != element.end() && id->is_string() &&
                        id->get_ref<const std::string&>() == result.enrollment_id;
      if (!same) kept.push_back(std::move(element));
    }
    kept.push_back(entry);
    list = std::move(kept);
    return {};
  });
  if (!saved) return std::move(saved).take_error();

  first_sync(**bank, result.access_token, *accounts);
  return institution;
}

void run_enrollment_waiter(const host::Emit& emit, const CloudState& cloud,
                           std::shared_ptr<callback::EnrollmentChannel> channel, std::chrono::seconds limit) {
  // Blocks this thread until an enrollment arrives, the channel closes or `limit` has passed; each
  // of the three outcomes sets the payload of the event below.
  callback::EnrollmentChannel::Outcome outcome = channel->wait_for(limit);
  json payload;
  if (std::holds_alternative<callback::EnrollmentChannel::TimedOut>(outcome)) {
    log::warn("[Teller] Enrollment callback timed out (5 minutes)");
    payload = failure("Connection timed out. Please try again.");
  } else if (std::holds_alternative<callback::EnrollmentChannel::Closed>(outcome)) {
    log::error("[Teller] Callback server error (channel closed)");
    payload = failure("Callback server error. Please try again.");
  } else {
    TellerEnrollmentResult result = std::move(std::get<TellerEnrollmentResult>(outcome));
    // Copied because `result` is moved into save_new_enrollment, and the event still needs the id.
    const std::string enrollment_id = result.enrollment_id;
    log::info("[Teller] Enrollment received: " + enrollment_id);
    auto saved = save_new_enrollment(std::move(result));
    if (!saved) {
      log::error("[Teller] Failed to save enrollment: " + saved.error());
      payload = failure(saved.error());
    } else {
      neighbours::try_auto_push(cloud);
      payload = json{{"enrollment_id", enrollment_id}, {"institution_name", *saved}, {"success", true}};
    }
  }
  (void)emit("teller_enrollment_complete", payload);  // a failed emit changes nothing
}

Status start_bank_link(host::Runtime& runtime, host::Emit emit, CloudState cloud) {
  auto app_id = vault::get("teller.app_id");
  if (!app_id) return std::move(app_id).take_error();
  // An error from the vault was returned above; an empty value means that no app id is stored, and
  // the person is told what to do. A missing environment, in contrast, is replaced by
  // "development".
  if (!*app_id) return fail("Teller credentials not configured. Import your teller.zip first.");
  auto environment = vault::get("teller.environment");
  if (!environment) return std::move(environment).take_error();

  // Has to run before the browser is opened, because the address of the page contains the port the
  // server got.
  auto server = callback::start_teller_callback_server(runtime.io(), **app_id, environment->value_or("development"),
                                                       kLinkLifetime);
  if (!server) return fail("Failed to start callback server: " + server.error());
  const std::string port = std::to_string(server->port);
  if (Status opened = host::open_and_wait("http://127.0.0.1:" + port + "/teller/start", kOpenerWait); !opened) {
    return fail("Failed to open browser: " + opened.error());
  }
  log::info("[Teller] Opened Teller Connect launcher, waiting for callback on port " + port);
  // The task outlives this call, so it owns its copies and captures no reference. It waits as long
  // as the lifetime given to the server.
  runtime.spawn([emit = std::move(emit), cloud = std::move(cloud), channel = server->channel] {
    run_enrollment_waiter(emit, cloud, channel, kLinkLifetime);
  });
  return {};
}

}  // namespace wexo::teller
