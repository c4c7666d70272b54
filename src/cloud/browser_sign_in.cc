/*
 * Runs a browser sign-in as two halves joined by a shared channel. The starting half stores one
 * random state in the client, gives the same state to the callback server and puts it in the
 * address it opens, which ties the browser's return to this attempt. The waiting half blocks on
 * the channel, passes received tokens to oauth_login under the CloudState lock and reports the
 * outcome as an event.
 */
#include "cloud/browser_sign_in.h"

#include <openssl/rand.h>

#include <array>
#include <variant>

#include "cloud/oauth_login.h"
#include "cloud/requests.h"
#include "common/log.h"
#include "common/percent_encoding.h"
#include "host/opener.h"

namespace wexo::cloud {
namespace {

namespace oauth = oauth_callback;

constexpr std::string_view kCompleteEvent = "cloud_oauth_complete";
constexpr std::string_view kStateAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// With 62 possible characters, 32 of them carry about 190 random bits (32 * 5.95).
constexpr std::size_t kStateLength = 32;
// How long the start waits to see the opener return; one still running
// then counts as opened.
constexpr std::chrono::milliseconds kOpenerWait{5000};

json failure(std::string text) { return json{{"error", std::move(text)}, {"success", false}}; }

json sign_in_with(const FocusMainWindow& focus, const CloudState& cloud, const oauth::OAuthTokens& tokens) {
  // The lock lives only inside this lambda, so it is released before `focus` runs, and a callback
  // that takes CloudState itself does not deadlock.
  Result<json> reply = [&] {
    auto client = cloud->lock();
    return oauth_login(*client, tokens.access_token, tokens.refresh_token);
  }();
  if (!reply) return failure(std::move(reply).take_error().message);
  if (focus) focus();
  return json{{"result", std::move(*reply)}, {"success", true}};
}

}  // namespace

Result<std::string> make_oauth_state() {
  // 62 * 4 = 248: a byte below that maps onto the alphabet uniformly; the
  // rest are drawn again.
  constexpr unsigned kUsable = 248;
  std::string state;
  state.reserve(kStateLength);
  std::array<unsigned char, 64> bytes{};
  while (state.size() < kStateLength) {
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
      return fail("no secure random bytes for the sign-in state");
    }
    for (const unsigned char byte : bytes) {
      // Byte 247 gives 247 % 62 = 61, the '9'; 248 would give 'A' a fifth byte value and is
      // skipped. The size test ends the state at 32 characters partway through a batch, and a
      // batch with too few usable bytes leads to another draw.
      if (byte < kUsable && state.size() < kStateLength) state.push_back(kStateAlphabet[byte % kStateAlphabet.size()]);
    }
  }
  return state;
}

std::string sign_in_address(std::string_view auth_base, std::string_view provider, std::uint16_t port,
                            std::string_view state) {
  return std::string(auth_base) + "/auth/" + percent_encode(provider) + "?client=desktop&local_port=" +
         std::to_string(port) + "&state=" + percent_encode(state);
}

void run_sign_in_waiter(const host::Emit& emit, const FocusMainWindow& focus, const CloudState& cloud,
                        std::shared_ptr<oauth::OAuthChannel> channel, std::chrono::seconds limit) {
  oauth::OAuthChannel::Outcome outcome = channel->wait_for(limit);
  json payload;
  if (auto* result = std::get_if<oauth::OAuthCallbackResult>(&outcome)) {
    if (auto* tokens = std::get_if<oauth::OAuthTokens>(result)) {
      payload = sign_in_with(focus, cloud, *tokens);
    } else {
      payload = failure(std::get<oauth::OAuthError>(*result).message);
    }
  } else {  // timed out, or the server ended without a hand-over
    payload = failure("Login timed out. Please try again.");
  }
  (void)emit(kCompleteEvent, payload);  // a failed emit changes nothing
}

Status start_browser_sign_in(host::Runtime& runtime, host::Emit emit, FocusMainWindow focus, CloudState cloud,
                             std::string_view provider, std::chrono::seconds lifetime) {
  log::info("[Cloud] cloud_oauth_start: provider=" + std::string(provider));
  auto state = make_oauth_state();
  if (!state) return std::move(state).take_error();
  // The temporary lock ends with this statement, so the opener wait below, up to five seconds,
  // does not hold up other users of the client.
  cloud->lock()->set_oauth_state(*state);
  auto auth_base = cloud_url(CloudService::Auth, "");
  if (!auth_base) return std::move(auth_base).take_error();

  auto server = oauth::start_callback_server(runtime.io(), *state, lifetime);
  if (!server) return fail("Failed to start callback server: " + server.error());
  // Opening may fail (no browser, no desktop); the attempt then ends with
  // the time-out, which is what the user sees either way.
  (void)host::open_and_wait(sign_in_address(*auth_base, provider, server->port, *state), kOpenerWait);
  // The waiter can outlive this call, so it takes ownership of what it needs and captures no
  // reference or view, `provider` included.
  runtime.spawn([emit = std::move(emit), focus = std::move(focus), cloud = std::move(cloud),
                 channel = std::move(server->channel), lifetime] {
    run_sign_in_waiter(emit, focus, cloud, channel, lifetime);
  });
  return {};
}

}  // namespace wexo::cloud
