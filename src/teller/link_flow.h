// Linking a new bank: storing the enrollment that the bank-link server
// delivered, its first sync, and the event that tells the page.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "common/result.h"
#include "host/app_handle.h"
#include "teller/callback.h"
#include "teller/records.h"

namespace wexo::teller {

// Lists the enrollment's accounts with the stored certificate, stores the
// enrollment (token protected with the machine key; an entry with the same
// id is replaced, the new one goes last) and syncs each account into the
// store, one after another. Answers the institution name (the first
// account's, "Unknown Bank" without accounts). Fails with the credentials',
// the client's, the bank's or the vault's text, "DPAPI protect failed: ..."
// or "Invalid enrollments JSON: ..."; nothing is stored on failure. A sync
// failure is logged and does not fail the enrollment. The token is wiped.
Result<std::string> save_new_enrollment(TellerEnrollmentResult result);

// Waits up to `limit` for the channel's delivery, saves it, runs the vault
// push and emits exactly one "teller_enrollment_complete".
void run_enrollment_waiter(const host::AppHandle& app, std::shared_ptr<callback::EnrollmentChannel> channel,
                           std::chrono::seconds limit);

}  // namespace wexo::teller
