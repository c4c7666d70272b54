/*
 * Connects the page's account commands to the account operations in wexo::cloud. A typical command
 * reads its arguments, logs its name and the email, locks CloudState and returns the operation's
 * result unchanged, errors included. The lock lives in the local `client` until the command
 * returns, so the shared client cannot change hands in the middle of an operation. Sign-out is the
 * exception and passes its states on unlocked.
 */
#include "commands/cloud.h"

#include "cloud/account.h"
#include "cloud/session_check.h"
#include "cloud/sign_out.h"
#include "common/log.h"

namespace wexo::commands::cloud {

namespace domain = wexo::cloud;

Result<json> cloud_login(const host::Call& call) {
  const std::string email = call.text("email");
  // Logged before the lock is taken, so the line appears even while another cloud command holds
  // the client. The password is left out.
  log::info("[Cloud] cloud_login for " + email);
  auto client = call.state<CloudState>()->lock();
  return domain::login(*client, email, call.text("password"));
}

Result<json> cloud_register(const host::Call& call) {
  const std::string email = call.text("email");
  log::info("[Cloud] cloud_register for " + email);
  auto client = call.state<CloudState>()->lock();
  return domain::register_account(*client, email, call.text("password"), call.text("display_name"));
}

Result<json> cloud_verify_email(const host::Call& call) {
  const std::string email = call.text("email");
  // The verification code is left out of the log line.
  log::info("[Cloud] cloud_verify_email for " + email);
  auto client = call.state<CloudState>()->lock();
  return domain::verify_email(*client, email, call.text("code"));
}

Result<json> cloud_resend_code(const host::Call& call) {
  const std::string email = call.text("email");
  const std::string purpose = call.text("purpose");
  log::info("[Cloud] cloud_resend_code for " + email + " (" + purpose + ")");
  auto client = call.state<CloudState>()->lock();
  return domain::resend_code(*client, email, purpose);
}

Result<json> cloud_forgot_password(const host::Call& call) {
  const std::string email = call.text("email");
  log::info("[Cloud] cloud_forgot_password for " + email);
  auto client = call.state<CloudState>()->lock();
  return domain::forgot_password(*client, email);
}

Result<json> cloud_reset_password(const host::Call& call) {
  const std::string email = call.text("email");
  // Neither the code nor the new password is logged.
  log::info("[Cloud] cloud_reset_password for " + email);
  auto client = call.state<CloudState>()->lock();
  return domain::reset_password(*client, email, call.text("code"), call.text("new_password"));
}

Result<json> cloud_logout(const host::Call& call) {
  // Both states go in unlocked, because sign_out does its own locking; holding CloudState here
  // would break its order of relay first.
  domain::sign_out(call.state<CloudState>(), call.state<MobileRelayState>());
  return json{{"ok", true}};
}

// Answers only once the session restored at start has been checked, so the
// page may ask at once instead of waiting for "auth_ready", which it may
// have missed.
Result<json> cloud_account_status(const host::Call& call) {
  auto client = call.state<CloudState>()->lock();
  // Runs under the same lock as the status read below, so no other cloud command can come between
  // the check and the answer.
  domain::settle_restored_session(*client);
  return client->get_account_status();
}

}  // namespace wexo::commands::cloud
