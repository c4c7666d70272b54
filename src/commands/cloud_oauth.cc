/*
 * Offers two ways into a cloud session: one starts the browser sign-in and answers at once, the
 * other signs in directly with tokens from the page while holding CloudState.
 */
#include "commands/cloud_oauth.h"

#include "cloud/browser_sign_in.h"
#include "cloud/oauth_login.h"
#include "common/log.h"
#include "host/app_handle.h"

namespace wexo::commands::cloud_oauth {
namespace {

constexpr std::string_view kMainWindow = "main";

// A browser build has no window to focus.
wexo::cloud::FocusMainWindow focus_main_window(const host::AppHandle& app) {
  // Holds the app weakly, so a pending sign-in does not keep it alive; once the app is gone the
  // callback does nothing.
  return [app = app.weak()] {
    const auto running = app.lock();
    if (!running || running->window_label() != kMainWindow) return;
    // The window's focus function may be unset, and calling an empty one would fail.
    if (const auto& focus = running->native_window().focus) focus();
  };
}

}  // namespace

Result<json> cloud_oauth_start(const host::Call& call) {
  const host::AppHandle& app = call.app();
  // CloudState is passed unlocked, since the sign-in goes on after this command has answered.
  Status started = wexo::cloud::start_browser_sign_in(app.runtime(), app.emitter(), focus_main_window(app),
                                                      call.state<CloudState>(), call.text("provider"));
  if (!started) return std::move(started).take_error();
  return json{{"status", "connecting"}};
}

Result<json> cloud_oauth_login(const host::Call& call) {
  log::info("[Cloud] cloud_oauth_login called");
  auto client = call.state<CloudState>()->lock();
  return wexo::cloud::oauth_login(*client, call.text("access_token"), call.text("refresh_token"));
}

}  // namespace wexo::commands::cloud_oauth
