/*
 * Saves, reports and clears the bank credentials, turning the domain's results into small status
 * answers.
 */
#include "commands/teller/credentials.h"

#include <string>

#include "host/app_handle.h"
#include "teller/cert_zip.h"
#include "teller/credentials.h"
#include "teller/neighbours.h"

namespace wexo::commands::teller {

namespace bank = wexo::teller;

Result<json> teller_save_credentials(const host::Call& call) {
  const std::string zip_path = call.text("zip_path");
  const host::AppHandle& app = call.app();
  // The certificates are passed as a callback, so the dialog check and the unzipping happen only
  // when save_credentials asks for them, and their errors come back through its status.
  Status saved = bank::save_credentials(call.text("app_id"), [&]() -> Result<bank::CertificatePems> {
    if (!app.dialog_grants().may_read(zip_path)) {
      return fail("Cannot open zip file: not allowed: " + zip_path + " was not chosen in an open dialog");
    }
    return app.runtime().run_blocking([&zip_path] { return bank::extract_pems_from_zip(zip_path); });
  });
  if (!saved) return std::move(saved).take_error();
  // Reached only after a successful save; the answer does not depend on how the push goes.
  bank::neighbours::try_auto_push(call.state<CloudState>());
  return json{{"status", "ok"}};
}

Result<json> teller_has_credentials(const host::Call&) {
  auto preview = bank::app_id_preview();
  if (!preview) return std::move(preview).take_error();
  // Two layers are checked: a failed read was rejected above, while an empty preview is a normal
  // answer meaning no id is stored.
  if (!*preview) return json{{"configured", false}, {"app_id_preview", nullptr}};
  return json{{"configured", true}, {"app_id_preview", **preview}};
}

Result<json> teller_clear_credentials(const host::Call&) {
  if (Status cleared = bank::clear_credentials(); !cleared) return std::move(cleared).take_error();
  return json{{"status", "cleared"}};
}

}  // namespace wexo::commands::teller
