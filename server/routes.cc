#include "server/routes.h"

#include <set>

#include "common/percent_encoding.h"
#include "server/auth_routes.h"
#include "server/browser_sign_in.h"
#include "server/households.h"
#include "server/intel.h"
#include "server/pairing.h"
#include "server/replies.h"
#include "server/vault_bundles.h"

namespace wexo::server {
namespace {

// For "/auth/:provider", the part before the parameter ("/auth/"); empty
// for an exact path.
std::string_view parameter_prefix(std::string_view pattern) {
  const std::size_t colon = pattern.rfind("/:");
  return colon == std::string_view::npos ? std::string_view() : pattern.substr(0, colon + 1);
}

bool path_matches(const Route& route, std::string_view path, std::string* parameter) {
  const std::string_view prefix = parameter_prefix(route.path);
  if (prefix.empty()) return path == route.path;
  if (!path.starts_with(prefix)) return false;
  const std::string_view segment = path.substr(prefix.size());
  if (segment.empty() || segment.find('/') != std::string_view::npos) return false;
  *parameter = percent_decode(segment);
  return true;
}

}  // namespace

std::vector<Route> route_table() {
  std::vector<Route> table;
  for (auto list : {auth_routes(), browser_sign_in_routes(), intel_routes(), vault_bundle_routes(), pairing_routes(),
                    household_routes()}) {
    for (auto& route : list) table.push_back(std::move(route));
  }
  return table;
}

Status check_route_table(const std::vector<Route>& table) {
  std::set<std::pair<http::verb, std::string>> seen;
  for (const Route& route : table) {
    if (!seen.emplace(route.method, route.path).second) {
      return fail("Route " + std::string(http::to_string(route.method)) + " " + route.path + " is listed twice");
    }
  }
  return {};
}

Response handle_request(const Request& request, const std::vector<Route>& table, Services& services) {
  const std::string_view target = request.target();
  const std::size_t question = target.find('?');
  const std::string_view path = target.substr(0, question);
  const std::string_view query = question == std::string_view::npos ? std::string_view() : target.substr(question + 1);

  // Exact paths first, then parameter paths; within each, the method decides.
  bool path_known = false;
  for (const bool exact : {true, false}) {
    for (const Route& route : table) {
      if (parameter_prefix(route.path).empty() != exact) continue;
      std::string parameter;
      if (!path_matches(route, path, &parameter)) continue;
      path_known = true;
      if (route.method != request.method()) continue;
      return route.handler(RoutedRequest{request, path, query, std::move(parameter)}, services);
    }
    if (path_known) break;
  }
  if (path_known) return refusal_reply(request, refuse(405, "METHOD_NOT_ALLOWED", "This path does not take that method."));
  return refusal_reply(request, refuse(404, "NOT_FOUND", "There is nothing at this path."));
}

}  // namespace wexo::server
