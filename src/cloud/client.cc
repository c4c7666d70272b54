#include "cloud/client.h"

namespace wexo::cloud {

CloudClient CloudClient::create() { return CloudClient{}; }

}  // namespace wexo::cloud
