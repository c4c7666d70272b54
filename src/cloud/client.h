// The cloud session shared by every cloud command.
#pragma once

#include <optional>
#include <string>

#include "common/json.h"

namespace wexo::cloud {

struct CloudClient {
  std::optional<std::string> access_token;
  std::optional<std::string> refresh_token;
  std::optional<json> account_info;  // the signed-in user's profile
  bool logged_in = false;
  bool mobile_access = false;

  // The one client of the process, signed out until a session is restored
  // or a sign-in succeeds.
  static CloudClient create();
};

}  // namespace wexo::cloud
