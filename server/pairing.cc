/*
 * Lets two clients signed in to the same account swap data through a short code: one registers its
 * public key and gets the code, the other fetches that key by the code and posts back its own key
 * with an encrypted blob, and the first polls until it can collect them. The handlers check the
 * account and the body, then call PairingBoard, which holds the waiting pairings in pending_ under
 * one mutex. A pairing ends when its result is collected or its lifetime runs out.
 */
#include "server/pairing.h"

#include <array>

#include "common/percent_encoding.h"
#include "common/text.h"
#include "server/auth_routes.h"
#include "server/codes.h"
#include "server/json_body.h"
#include "server/replies.h"

namespace wexo::server {
namespace {

constexpr int kCodeDigits = 6;
// Draws before giving up on finding a code that is not in use.
constexpr int kCodeDraws = 32;

// One refusal covers a code that is unknown, expired, of another account or already answered, so
// the reply does not tell these cases apart.
const Refusal kNotFound = refuse(404, "PAIRING_CODE_NOT_FOUND", "No pairing is waiting under this code.");

// The percent-decoded value of `name` in a query string, or empty.
std::string query_value(std::string_view query, std::string_view name) {
  // The first match wins: "code=12&code=34" gives "12". The name is compared before decoding, and
  // a pair without '=' is skipped.
  for (const std::string_view pair : split_at(query, "&")) {
    const std::size_t equals = pair.find('=');
    if (equals != std::string_view::npos && pair.substr(0, equals) == name) {
      return percent_decode(pair.substr(equals + 1));
    }
  }
  return {};
}

// Runs `then` with the signed-in account's id, or answers the refusal.
template <class Then>
Response for_account(const RoutedRequest& in, Services& services, Then&& then) {
  // The account is settled before `then` runs, so a caller who is not signed in is refused before
  // the body is looked at. The id passed on belongs to the local `account` and must not be kept
  // beyond the call.
  auto account = signed_in_account(in.request, services);
  if (!account.ok()) return refusal_reply(in.request, account.refusal());
  return then(account.value().id);
}

Response post_mobile_register(const RoutedRequest& in, Services& services) {
  return for_account(in, services, [&](const std::string& account_id) {
    auto body = read_json_object(in.request.body());
    if (!body.ok()) return refusal_reply(in.request, body.refusal());
    auto key = required_text(body.value(), "mobile_pubkey", kMaxPairingKeyBytes);
    if (!key.ok()) return refusal_reply(in.request, key.refusal());
    return shaped_reply(in.request, services.pairing.open(account_id, std::move(key.value())),
                        [](const std::string& code) {
                          return json{{"code", code}, {"expires_in", kPairingLifetime.count()}};
                        });
  });
}

Response get_pending(const RoutedRequest& in, Services& services) {
  return for_account(in, services, [&](const std::string& account_id) {
    return shaped_reply(in.request, services.pairing.mobile_key(account_id, query_value(in.query, "code")),
                        [](const std::string& key) {
                          return json{{"mobile_pubkey", key}};
                        });
  });
}

Response post_complete(const RoutedRequest& in, Services& services) {
  return for_account(in, services, [&](const std::string& account_id) {
    auto body = read_json_object(in.request.body());
    if (!body.ok()) return refusal_reply(in.request, body.refusal());
    std::array<std::string, 3> values;
    const std::array<std::string_view, 3> keys = {"code", "desktop_pubkey", "encrypted_blob"};
    const std::array<std::size_t, 3> limits = {32, kMaxPairingKeyBytes, kMaxPairingBlobBytes};
    // The three arrays run in parallel by index, and the first field refused decides the reply.
    // Nothing reaches the board until all three have passed.
    for (std::size_t i = 0; i < keys.size(); ++i) {
      auto value = required_text(body.value(), keys[i], limits[i]);
      if (!value.ok()) return refusal_reply(in.request, value.refusal());
      values[i] = std::move(value.value());
    }
    return shaped_reply(in.request,
                        services.pairing.complete(account_id, values[0], {std::move(values[1]), std::move(values[2])}),
                        [](Done) {
                          return json{{"status", "ok"}};
                        });
  });
}

Response get_result(const RoutedRequest& in, Services& services) {
  return for_account(in, services, [&](const std::string& account_id) {
    // Collecting removes the pairing, so "complete" is answered once and a later poll with that
    // code gets the 404. "waiting" leaves it in place for the next poll.
    return shaped_reply(in.request, services.pairing.take_result(account_id, query_value(in.query, "code")),
                        [](const std::optional<SealedCredentials>& sealed) {
                          if (!sealed) return json{{"status", "waiting"}};
                          return json{{"status", "complete"},
                                      {"desktop_pubkey", sealed->desktop_pubkey},
                                      {"encrypted_blob", sealed->encrypted_blob}};
                        });
  });
}

}  // namespace

// No timer clears the board; open() and live() sweep it whenever they run. A pairing whose expiry
// equals `now` is already gone. The caller must hold mutex_.
void PairingBoard::drop_expired(Clock::time_point now) {
  std::erase_if(pending_, [now](const auto& entry) { return entry.second.expires_at <= now; });
}

// Must be called with mutex_ held, and the pointer is good only until the lock is released or the
// entry erased. The sweep comes before the lookup, so an expired pairing is never returned.
PairingBoard::Pending* PairingBoard::live(std::string_view account_id, std::string_view code) {
  drop_expired(Clock::now());
  const auto found = pending_.find(code);
  if (found == pending_.end() || found->second.account_id != account_id) return nullptr;
  return &found->second;
}

Outcome<std::string> PairingBoard::open(std::string_view account_id, std::string mobile_pubkey) {
  std::lock_guard lock(mutex_);
  const Clock::time_point now = Clock::now();
  // Expired pairings go first, so that they do not count against either limit below.
  drop_expired(now);
  std::size_t of_account = 0;
  for (const auto& entry : pending_) of_account += entry.second.account_id == account_id ? 1 : 0;
  if (of_account >= kMaxPairingsPerAccount) {
    return refuse(429, "too_many_pairings", "Too many pairings are waiting for this account; try again later.");
  }
  if (pending_.size() >= kMaxPairings) return refuse(503, "server_busy", "Too many pairings are waiting.");
  for (int draw = 0; draw < kCodeDraws; ++draw) {
    std::optional<std::string> code = new_digit_code(kCodeDigits);
    if (!code) return internal_failure("the random source failed");
    // A code already waiting belongs to another pairing, so another one is drawn. After kCodeDraws
    // collisions in a row the caller gets the 503 below.
    if (pending_.contains(*code)) continue;
    // Moving the key inside the loop is sound because the function returns right after. The empty
    // last field marks the pairing as not yet answered.
    pending_.emplace(*code, Pending{std::string(account_id), std::move(mobile_pubkey), now + kPairingLifetime, {}});
    return *code;
  }
  return refuse(503, "server_busy", "Too many pairings are waiting.");
}

Outcome<std::string> PairingBoard::mobile_key(std::string_view account_id, std::string_view code) {
  std::lock_guard lock(mutex_);
  const Pending* pending = live(account_id, code);
  if (!pending || pending->sealed) return kNotFound;
  return pending->mobile_pubkey;
}

Outcome<Done> PairingBoard::complete(std::string_view account_id, std::string_view code, SealedCredentials sealed) {
  std::lock_guard lock(mutex_);
  Pending* pending = live(account_id, code);
  // The first answer stands: a second one is refused, so it cannot replace the sealed data before
  // it is collected. Answering does not extend the expiry.
  if (!pending || pending->sealed) return kNotFound;
  pending->sealed = std::move(sealed);
  return Done{};
}

Outcome<std::optional<SealedCredentials>> PairingBoard::take_result(std::string_view account_id,
                                                                    std::string_view code) {
  std::lock_guard lock(mutex_);
  Pending* pending = live(account_id, code);
  if (!pending) return kNotFound;
  if (!pending->sealed) return std::optional<SealedCredentials>();
  // The data is moved out before the erase, which destroys the entry and leaves `pending`
  // dangling.
  std::optional<SealedCredentials> sealed = std::move(pending->sealed);
  pending_.erase(pending_.find(code));
  return sealed;
}

std::vector<Route> pairing_routes() {
  return {
      {http::verb::post, "/pair/register", post_mobile_register},
      {http::verb::get, "/pair/pending", get_pending},
      {http::verb::post, "/pair/complete", post_complete},
      {http::verb::get, "/pair/result", get_result},
  };
}

}  // namespace wexo::server
