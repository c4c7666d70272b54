/*
 * Gives the institutions from a cache file while it is fresh, and otherwise fetches them and
 * rewrites the file. A fresh file that cannot be parsed also leads to a fetch. Only an error
 * status falls back to an old cache file: a request without a response, or a body that does not
 * decode, fails at once. The file holds the same object that the fetch returned, so callers see
 * one shape either way.
 */
#include "teller/institutions.h"

#include <ctime>
#include <fstream>
#include <sstream>

#include "common/json_depth.h"
#include "common/rfc3339.h"
#include "config/data_dir.h"
#include "config/settings.h"
#include "net/http_client.h"
#include "net/json_body.h"

namespace wexo::teller {
namespace {

// 7 * 24 * 60 * 60 = 604800. The comparison is strict, so a file of exactly this age is fetched
// anew.
constexpr std::chrono::seconds kFreshFor{604800};
constexpr std::chrono::seconds kTimeout{15};

std::filesystem::path cache_path() {
  (void)config::create_data_dir(config::data_dir());  // a failure shows when the file is read or written
  return config::data_dir() / "teller_institutions.json";
}

// A file that is missing, cannot be opened or does not parse gives nothing, so callers treat all
// three as having no cache.
std::optional<json> read_cache(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  Result<json> parsed = parse_json(text.str());
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

bool fresh(const std::filesystem::path& path) {
  std::error_code ec;
  const auto modified = std::filesystem::last_write_time(path, ec);
  if (ec) return false;
  const auto age = std::chrono::duration_cast<std::chrono::seconds>(std::filesystem::file_time_type::clock::now() - modified);
  return age < kFreshFor;  // a time in the future counts as fresh
}

}  // namespace

Result<json> list_institutions() {
  const std::filesystem::path path = cache_path();
  if (fresh(path)) {
    if (auto cached = read_cache(path)) return std::move(*cached);
  }
  auto http = net::HttpClient::create();
  if (!http) return std::move(http).take_error();
  net::HttpRequest request;
  request.url = config::setting_text("bank.api_base_url") + "/institutions";
  request.connect_timeout = kTimeout;
  request.total_timeout = kTimeout;
  auto response = http->send(request);
  if (!response) return fail("Failed to fetch Teller institutions: " + response.error());
  if (response->status < 200 || response->status > 299) {
    if (auto cached = read_cache(path)) return std::move(*cached);
    return fail("Teller API returned " + net::status_with_reason(response->status));
  }
  Result<json> decoded = net::decode_json_body(*response);
  if (!decoded) return std::move(decoded).take_error();
  json institutions = std::move(*decoded);
  // Taken before `institutions` is moved into the object below. A body that is not an array is
  // stored as it came, with a count of 0.
  const std::size_t count = institutions.is_array() ? institutions.size() : 0;
  json object{{"cached_at", rfc3339_utc(std::chrono::system_clock::now())},
              {"count", count},
              {"institutions", std::move(institutions)}};
  std::ofstream(path, std::ios::binary | std::ios::trunc) << object.dump();  // a failed write only costs a later fetch
  return object;
}

}  // namespace wexo::teller
