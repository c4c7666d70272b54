// The account server's one routing table and its one pure function from a
// request to its response.
//
// Each concern lists its routes beside its handlers (auth_routes.h,
// browser_sign_in.h, ...) and `route_table` joins the lists. A route's path
// is exact, or has one segment "/:name" (last, or followed by the rest of
// the path) that takes one path segment, percent-decoded, as a parameter;
// exact paths win over parameter paths. Handlers
// run on the listener's threads and may wait for the password hashing pool
// (auth.h), which never holds all of those threads.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "server/auth.h"
#include "server/http.h"
#include "server/intel_store.h"
#include "server/replies.h"

namespace wexo::server {

// What the handlers reach; built once by main and shared by every request.
class VaultBundleStore;
class PairingBoard;
class HouseholdStore;
class MarketplaceStore;

struct Services {
  AuthContext& auth;
  IntelStore& intel;
  VaultBundleStore& vault_bundles;
  PairingBoard& pairing;
  HouseholdStore& households;
  MarketplaceStore& marketplace;
  // "http://127.0.0.1:PORT" (or https): the address under which the server
  // builds links to its own pages. Set before the first request is served.
  std::string origin{};
};

// A request with the parts that routing found.
struct RoutedRequest {
  const Request& request;
  std::string_view path;       // the target without its query
  std::string_view query;      // after "?", or empty
  std::string path_parameter;  // the ":name" segment, or empty
  std::string_view client;     // the peer's IP address, which the attempt limits count by
};

using Handler = std::function<Response(const RoutedRequest&, Services&)>;

struct Route {
  http::verb method;
  std::string path;  // "/auth/login", or "/auth/:provider"
  Handler handler;
};

// The parameter when `path` (a target without its query) fits `pattern`:
// the one segment that stands for ":name", percent-decoded, or the empty
// text for a fitting exact pattern. Nothing when it does not fit, or when
// that segment would be empty.
std::optional<std::string> match_route_path(std::string_view pattern, std::string_view path);

// A handler that answers what `Work` gives: its value as JSON, or its refusal.
template <Outcome<json> (*Work)(const RoutedRequest&, Services&)>
Response outcome_handler(const RoutedRequest& in, Services& services) {
  return outcome_reply(in.request, Work(in, services));
}

// Every route of the server.
std::vector<Route> route_table();

// Fails with "Route METHOD PATH is listed twice" for a repeated route.
Status check_route_table(const std::vector<Route>& table);

// The answer to `request` from `client`: its route's, or 404 "not_found"
// for a path that no route has, 405 "method_not_allowed" for a path
// without that method.
Response handle_request(const Request& request, std::string_view client, const std::vector<Route>& table,
                        Services& services);

}  // namespace wexo::server
