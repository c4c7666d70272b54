// The logo service: one brand request per domain to the service at the
// setting "merchant.logo_origin" (GET ORIGIN/v2/brands/DOMAIN with the
// user's API key as bearer), the choice of one image among the logos it
// lists, and the download of that image.
//
// The image address comes from the service's reply, so it is fetched only
// by the rules of net/download_guard.h (https, public addresses, checked
// redirects), with time-outs and a size cap; only PNG, JPEG, WebP and GIF
// images are accepted. Nothing here logs the API key. Thread-safe: each
// fetch uses a client of its own.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "net/http_client.h"
#include "net/ip_address.h"

namespace wexo::teller::merchant_intel {

inline constexpr std::size_t kMaxLogoBytes = 1024 * 1024;
inline constexpr std::chrono::seconds kLogoConnectTimeout{10};
inline constexpr std::chrono::seconds kLogoRequestTimeout{20};

struct LogoImage {
  std::string bytes;
  std::string content_type;  // "image/png", "image/jpeg", "image/webp" or "image/gif"
};

// What one fetch found out about a domain. NotFound is kept: the service's
// own answer that it has no logo (a 404 for the brand or its image, or a
// brand without a usable image), and an image that is refused (of a type
// not accepted, or over kMaxLogoBytes), which the same address will serve
// again. ServiceFailed (another error status of the brand request or the
// image, a brand reply that is not JSON) is kept for an hour. Unavailable
// (a network failure, a time-out, a refused address) says nothing about
// the domain and is not kept.
enum class LogoAnswer { Found, NotFound, ServiceFailed, Unavailable };

struct LogoFetch {
  LogoAnswer answer = LogoAnswer::Unavailable;
  LogoImage image;  // set when Found
};

// The domain key: `domain` without Unicode white space at both ends, in
// Unicode lower case.
std::string logo_domain_key(std::string_view domain);

// True when `key` is a DNS host name: at most 253 bytes of ASCII letters,
// digits, hyphens and dots, in labels of 1 to 63 bytes that neither begin
// nor end with a hyphen. Only such keys are ever sent anywhere.
bool is_dns_host_name(std::string_view key);

// The image address chosen among one logo object's "formats": PNG first,
// then the smallest entry whose longer side is at least 64 (an earlier entry
// winning ties), entries of 1 to 31 skipped, an entry without a size taking
// part; none when "formats" is not a non-empty array or no entry has a
// "src". Pure.
std::optional<std::string> best_format_url(const json& logo);

// The image address for a brand reply: the first logo of type "icon", then
// "logo", then "symbol" that gives one, else the first logo of any type
// that does. None when "logos" is not an array or nothing gives one. Pure.
std::optional<std::string> choose_logo_url(const json& brand);

// The media type of an image reply: the "content-type" header's type before
// any ";", trimmed and in ASCII lower case, when the header holds only
// visible ASCII, blanks and tabs; "image/png" when there is no such header
// or its text is otherwise; none unless the type is one of the four
// accepted. Pure.
std::optional<std::string> accepted_image_type(const net::HttpResponse& response);

// Downloads `url` with `client` by the rules above. `resolve` stands for
// the system's resolver (tests pass their own).
LogoFetch download_image(net::HttpClient& client, const std::string& url, net::Resolver resolve = net::resolve_host);

// Asks the logo service about `key` (a DNS host name) with `api_key`, and
// downloads the chosen image. Logs "[BrandFetch] KEY: HTTP STATUS" for a
// brand reply outside 200 to 299.
LogoFetch fetch_logo(const std::string& key, const std::string& api_key, net::Resolver resolve = net::resolve_host);

}  // namespace wexo::teller::merchant_intel
