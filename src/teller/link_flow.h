// Linking a new bank: storing the enrollment that the bank-link server
// delivered, its first sync, and the event that tells the page.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "common/result.h"
#include "cloud/shared_state.h"
#include "host/emit.h"
#include "host/runtime.h"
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

// How long the bank-link server waits for the browser's callback.
inline constexpr std::chrono::seconds kLinkLifetime{300};

// Starts the bank-link server, opens the browser on its connect page and
// leaves a task on `runtime` that waits for the enrollment (see
// run_enrollment_waiter). Fails with "Teller credentials not configured.
// Import your teller.zip first.", "Failed to start callback server: ...",
// "Failed to open browser: ..." or the vault's text.
Status start_bank_link(host::Runtime& runtime, host::Emit emit, CloudState cloud);

// Waits up to `limit` for the channel's delivery, saves it, runs the vault
// push and emits exactly one "teller_enrollment_complete".
void run_enrollment_waiter(const host::Emit& emit, const CloudState& cloud,
                           std::shared_ptr<callback::EnrollmentChannel> channel, std::chrono::seconds limit);

}  // namespace wexo::teller
