/*
 * Finds, checks and applies the "--cloud" option. cloud_option only parses, apply_cloud_option
 * hands a found address to the settings, and log_cloud_addresses reports what the settings then
 * answer.
 */
#include "main/cloud_option.h"

#include "common/log.h"
#include "config/settings.h"

namespace wexo {
namespace {

bool is_web_address(const std::string& text) {
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (text.starts_with(scheme) && text.size() > scheme.size()) return true;
  }
  return false;
}

}  // namespace

Result<std::optional<std::string>> cloud_option(const std::vector<std::string>& arguments) {
  std::optional<std::string> found;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] != "--cloud") continue;
    if (found) return fail("--cloud is given twice");
    if (i + 1 >= arguments.size()) return fail("--cloud needs the account server's address");
    if (!is_web_address(arguments[i + 1])) {
      return fail("--cloud needs an http:// or https:// address, not \"" + arguments[i + 1] + "\"");
    }
    // Steps over the value too, so that the loop does not examine it as an option.
    found = arguments[++i];
  }
  return found;
}

Result<bool> apply_cloud_option(const std::vector<std::string>& arguments) {
  auto cloud = cloud_option(arguments);
  if (!cloud) return std::move(cloud).take_error();
  // Success without an address means the option was absent, and the settings are left untouched.
  if (!*cloud) return false;
  if (Status used = config::use_cloud_base_url(**cloud); !used) return std::move(used).take_error();
  return true;
}

void log_cloud_addresses() {
  log::info("[Settings] cloud.auth_base_url is " + config::setting_text("cloud.auth_base_url") +
            ", cloud.api_base_url is " + config::setting_text("cloud.api_base_url"));
}

}  // namespace wexo
