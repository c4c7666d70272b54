// The pairing relay between the phone app and the desktop, for one account.
// The phone registers its P-256 public key and gets a six-digit code; the
// desktop, signed in to the same account, fetches the key by the code and
// posts its own public key with the sealed credentials; the phone collects
// them once. The server sees public keys and ciphertext only.
//
//   POST /pair/register  {"mobile_pubkey"}                 -> {"code", "expires_in"}   (phone)
//   GET  /pair/pending?code=CODE                           -> {"mobile_pubkey"}        (desktop)
//   POST /pair/complete  {"code","desktop_pubkey","encrypted_blob"} -> {"status": "ok"} (desktop)
//   GET  /pair/result?code=CODE                            -> {"status": "waiting"} or
//                                                             {"status": "complete", "desktop_pubkey",
//                                                              "encrypted_blob"}, after which the code is gone
// Every route needs the account's access token as bearer; a code is found
// only by the account that registered it, for kPairingLifetime, and is
// completed once. Unknown, expired, used or other accounts' codes all answer
// 404 "PAIRING_CODE_NOT_FOUND" alike. Nothing is written to disk.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/refusal.h"
#include "server/routes.h"

namespace wexo::server {

inline constexpr std::chrono::seconds kPairingLifetime = std::chrono::minutes(10);
inline constexpr std::size_t kMaxPairingsPerAccount = 5;
inline constexpr std::size_t kMaxPairings = 10000;
// What a pairing holds in memory: a public key, and the sealed credentials.
inline constexpr std::size_t kMaxPairingKeyBytes = 1024;
inline constexpr std::size_t kMaxPairingBlobBytes = 64 * 1024;

struct SealedCredentials {
  std::string desktop_pubkey;
  std::string encrypted_blob;
};

// The codes in flight, in memory. Thread-safe.
class PairingBoard {
 public:
  using Clock = std::chrono::steady_clock;

  // A new code for the phone's key. Refuses too_many_pairings (429) for an
  // account with kMaxPairingsPerAccount live codes, server_busy (503) when
  // the board is full, or server_error when no code can be drawn.
  Outcome<std::string> open(std::string_view account_id, std::string mobile_pubkey);
  // The phone's key of a live code that is not completed yet.
  Outcome<std::string> mobile_key(std::string_view account_id, std::string_view code);
  // Records the desktop's answer; a code is completed once.
  Outcome<Done> complete(std::string_view account_id, std::string_view code, SealedCredentials sealed);
  // The desktop's answer, removing the code, or nothing while it is waiting.
  Outcome<std::optional<SealedCredentials>> take_result(std::string_view account_id, std::string_view code);

 private:
  struct Pending {
    std::string account_id;
    std::string mobile_pubkey;
    Clock::time_point expires_at;
    std::optional<SealedCredentials> sealed;
  };
  void drop_expired(Clock::time_point now);                           // requires mutex_
  Pending* live(std::string_view account_id, std::string_view code);  // requires mutex_

  std::mutex mutex_;
  std::map<std::string, Pending, std::less<>> pending_;  // by code; guarded by mutex_
};

std::vector<Route> pairing_routes();

}  // namespace wexo::server
