/*
 * Joins the feature route lists into one table and answers a request from it. The target is split
 * at its first "?", the path is tried against the patterns, and the matching handler gets the
 * pieces in a RoutedRequest. Exact patterns are tried before parameter patterns, so the order of
 * the table matters only among patterns of one kind. Repeated routes are found by
 * check_route_table, which handle_request does not call.
 */
#include "server/routes.h"

#include <set>

#include "common/percent_encoding.h"
#include "server/auth_routes.h"
#include "server/browser_sign_in.h"
#include "server/households.h"
#include "server/intel.h"
#include "server/marketplace.h"
#include "server/marketplace_seller.h"
#include "server/pairing.h"
#include "server/replies.h"
#include "server/vault_bundles.h"

namespace wexo::server {
namespace {

bool is_exact(std::string_view pattern) { return pattern.find("/:") == std::string_view::npos; }

}  // namespace

std::optional<std::string> match_route_path(std::string_view pattern, std::string_view path) {
  const std::size_t colon = pattern.find("/:");
  if (colon == std::string_view::npos) return path == pattern ? std::optional<std::string>("") : std::nullopt;
  // The prefix keeps the slash before the name and the suffix starts at the slash after it:
  // "/a/:id/b" gives "/a/" and "/b", so the path "/a/7/b" leaves "7".
  const std::string_view prefix = pattern.substr(0, colon + 1);
  const std::size_t name_end = pattern.find('/', colon + 1);
  const std::string_view suffix = name_end == std::string_view::npos ? std::string_view() : pattern.substr(name_end);
  // The length test keeps prefix and suffix from overlapping, which would wrap the subtraction
  // below: "/a/b" starts with "/a/" and ends with "/b", but its 4 characters are fewer than 3 + 2.
  if (path.size() < prefix.size() + suffix.size() || !path.starts_with(prefix) || !path.ends_with(suffix)) {
    return std::nullopt;
  }
  const std::string_view segment = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
  if (segment.empty() || segment.find('/') != std::string_view::npos) return std::nullopt;
  // Decoding comes after the slash test, so an encoded slash does not split the segment.
  return percent_decode(segment);
}

std::vector<Route> route_table() {
  std::vector<Route> table;
  for (auto list : {auth_routes(), browser_sign_in_routes(), intel_routes(), vault_bundle_routes(), pairing_routes(),
                    household_routes(), marketplace_routes(), marketplace_seller_routes()}) {
    // `list` is a copy, as elements of a braced list are const; that is what lets the routes be
    // moved out.
    for (auto& route : list) table.push_back(std::move(route));
  }
  return table;
}

Status check_route_table(const std::vector<Route>& table) {
  std::set<std::pair<http::verb, std::string>> seen;
  for (const Route& route : table) {
    // Method and path form the key together, so GET and PUT may share a path.
    if (!seen.emplace(route.method, route.path).second) {
      return fail("Route " + std::string(http::to_string(route.method)) + " " + route.path + " is listed twice");
    }
  }
  return {};
}

Response handle_request(const Request& request, std::string_view client, const std::vector<Route>& table,
                        Services& services) {
  const std::string_view target = request.target();
  const std::size_t question = target.find('?');
  // Without a "?", `question` is npos and substr takes the whole target.
  const std::string_view path = target.substr(0, question);
  const std::string_view query = question == std::string_view::npos ? std::string_view() : target.substr(question + 1);

  // Exact paths first, then parameter paths; within each, the method decides.
  bool path_known = false;
  for (const bool exact : {true, false}) {
    for (const Route& route : table) {
      if (is_exact(route.path) != exact) continue;
      std::optional<std::string> parameter = match_route_path(route.path, path);
      if (!parameter) continue;
      path_known = true;
      if (route.method != request.method()) continue;
      // `path` and `query` are views into the request's target, so they last only as long as
      // `request`.
      return route.handler(RoutedRequest{request, path, query, std::move(*parameter), client}, services);
    }
    // An exact path with the wrong method ends in 405 here; parameter patterns that would also fit
    // it are not tried.
    if (path_known) break;
  }
  if (path_known) return refusal_reply(request, refuse(405, "METHOD_NOT_ALLOWED", "This path does not take that method."));
  return refusal_reply(request, refuse(404, "NOT_FOUND", "There is nothing at this path."));
}

}  // namespace wexo::server
