/*
 * Gets a brand's logo in two requests: one to the logo service for a JSON list of images, one for
 * the image picked from it. fetch_logo runs the sequence, with choose_logo_url and best_format_url
 * making the choice and download_image fetching and checking the bytes. Each way out maps to a
 * LogoAnswer, and the difference between them matters because it decides how long the answer is
 * kept. The key goes into the request path as it stands, so it must have passed is_dns_host_name
 * first.
 */
#include "teller/merchant_intel/logo_service.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "common/json.h"
#include "common/json_depth.h"
#include "common/log.h"
#include "common/text.h"
#include "config/settings.h"
#include "llm/providers.h"
#include "net/download_guard.h"
#include "net/url.h"

namespace wexo::teller::merchant_intel {
namespace {

constexpr std::array<std::string_view, 4> kAcceptedImageTypes = {"image/png", "image/jpeg", "image/webp",
                                                                 "image/gif"};
constexpr std::array<std::string_view, 3> kPreferredLogoTypes = {"icon", "logo", "symbol"};
constexpr std::size_t kMaxHostNameBytes = 253;
constexpr std::size_t kMaxLabelBytes = 63;
// Sizes are compared by the longer side. Below 32 an entry is dropped; from 32 to 63 it is usable,
// but gives way to an entry of the same kind with 64 or more.
constexpr std::int64_t kSmallestUsableSide = 32;
constexpr std::int64_t kPreferredSide = 64;

bool is_success(int status) { return status >= 200 && status <= 299; }

bool is_label_byte(char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '-'; }

bool is_host_label(std::string_view label) {
  // The test for an empty label comes first because front() and back() are undefined on an empty
  // view. It also refuses names with a doubled or trailing dot.
  return !label.empty() && label.size() <= kMaxLabelBytes && label.front() != '-' && label.back() != '-' &&
         std::all_of(label.begin(), label.end(), is_label_byte);
}

// A width or height: its value when it is a non-negative integer, else 0.
std::int64_t side(const json& format, const char* name) {
  const auto it = format.find(name);
  if (it == format.end() || !it->is_number_integer()) return 0;
  // An unsigned value above the signed maximum is capped before the cast, which would otherwise
  // turn it negative and make a huge image look like one without a size.
  if (it->is_number_unsigned()) return static_cast<std::int64_t>(std::min<std::uint64_t>(it->get<std::uint64_t>(), INT64_MAX));
  return std::max<std::int64_t>(it->get<std::int64_t>(), 0);
}

struct FormatChoice {
  std::string src;
  // The longer of width and height; 0 means that the entry gives no usable size.
  std::int64_t size = 0;
  bool png = false;
};

// Whether `entry` replaces `choice`: PNG over anything else; otherwise,
// within one kind, the smallest side of at least 64, earlier entries first.
bool replaces(const FormatChoice& entry, const FormatChoice& choice) {
  if (entry.png && !choice.png) return true;
  if (entry.size < kPreferredSide || entry.png != choice.png) return false;
  return choice.size < kPreferredSide || entry.size < choice.size;
}

bool is_visible_header_text(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= 0x21 && c <= 0x7e) || c == ' ' || c == '\t'; });
}

// Relies on the default answer of LogoFetch being Unavailable; changing that default would change
// what each early return below reports.
LogoFetch unavailable() { return {}; }
LogoFetch not_found() { return {LogoAnswer::NotFound, {}}; }
LogoFetch service_failed() { return {LogoAnswer::ServiceFailed, {}}; }

}  // namespace

std::string logo_domain_key(std::string_view domain) { return unicode_lower(trim(domain)); }

bool is_dns_host_name(std::string_view key) {
  if (key.empty() || key.size() > kMaxHostNameBytes) return false;
  for (std::string_view label : split_at(key, ".")) {
    if (!is_host_label(label)) return false;
  }
  return true;
}

std::optional<std::string> best_format_url(const json& logo) {
  if (!logo.is_object()) return std::nullopt;
  const auto formats = logo.find("formats");
  if (formats == logo.end() || !formats->is_array() || formats->empty()) return std::nullopt;
  std::optional<FormatChoice> choice;
  // For JPEG 128, PNG 512, PNG 96 and PNG 48 in this order, the first is taken, PNG 512 replaces
  // it by kind, PNG 96 replaces that as the smaller one of at least 64, and PNG 48 is too small to
  // replace it. The result is PNG 96.
  for (const json& format : *formats) {
    if (!format.is_object()) continue;
    FormatChoice entry{text_member(format, "src"), std::max(side(format, "width"), side(format, "height")),
                       text_member(format, "format") == "png"};
    if (entry.src.empty()) continue;
    // A size of 0 passes on purpose: it means unknown, not tiny.
    if (entry.size >= 1 && entry.size < kSmallestUsableSide) continue;
    if (!choice || replaces(entry, *choice)) choice = std::move(entry);
  }
  if (!choice) return std::nullopt;
  return choice->src;
}

std::optional<std::string> choose_logo_url(const json& brand) {
  if (!brand.is_object()) return std::nullopt;
  const auto logos = brand.find("logos");
  if (logos == brand.end() || !logos->is_array()) return std::nullopt;
  // The type is the outer loop, so preference outranks the order of the list: an "icon" listed
  // after a "logo" still wins. A logo without a usable format does not end the search.
  for (const std::string_view type : kPreferredLogoTypes) {
    for (const json& logo : *logos) {
      if (!logo.is_object() || text_member(logo, "type") != type) continue;
      if (auto url = best_format_url(logo)) return url;
    }
  }
  // Goes over the whole list again, this time whatever the type. Logos of the preferred types have
  // already failed by now and fail again, so only the others can give an address.
  for (const json& logo : *logos) {
    if (auto url = best_format_url(logo)) return url;
  }
  return std::nullopt;
}

std::optional<std::string> accepted_image_type(const net::HttpResponse& response) {
  const std::optional<std::string> header = response.header("content-type");
  std::string type = "image/png";
  if (header && is_visible_header_text(*header)) {
    const std::string_view value = *header;
    // "Image/PNG; q=1" becomes "image/png". Without a semicolon find gives npos, and substr then
    // takes the whole value.
    type = ascii_lower(trim_http_space(value.substr(0, value.find(';'))));
  }
  const bool accepted = std::find(kAcceptedImageTypes.begin(), kAcceptedImageTypes.end(), type) !=
                        kAcceptedImageTypes.end();
  if (!accepted) return std::nullopt;
  return type;
}

// The order of the tests decides the answer: a refused or failed transfer first, then the status,
// then the completeness of the body, and the type only for a complete image.
LogoFetch download_image(net::HttpClient& client, const std::string& url, net::Resolver resolve) {
  net::HttpRequest request;
  request.url = url;
  request.connect_timeout = kLogoConnectTimeout;
  request.total_timeout = kLogoRequestTimeout;
  request.max_body_bytes = kMaxLogoBytes;
  Result<net::HttpResponse> response = net::fetch_public_https(client, std::move(request), resolve);
  if (!response) {
    log::event(log::Level::Debug, "[BrandFetch] image download refused or failed: " + response.error());
    return unavailable();
  }
  if (response->status == 404 || response->status == 410) return not_found();
  if (!is_success(response->status)) return service_failed();
  if (response->body_error) {
    // The cap stops the transfer with the body full: the image is too big,
    // and will be the next time too.
    if (response->body.size() >= kMaxLogoBytes) return not_found();
    // A body cut off below the cap points to a broken connection, which says nothing lasting about
    // the image.
    return unavailable();
  }
  std::optional<std::string> type = accepted_image_type(*response);
  if (!type) {
    log::event(log::Level::Debug, "[BrandFetch] image of an unaccepted type: " + response->header("content-type").value_or(""));
    return not_found();
  }
  return {LogoAnswer::Found, {std::move(response->body), std::move(*type)}};
}

LogoFetch fetch_logo(const std::string& key, const std::string& api_key, net::Resolver resolve) {
  const std::string origin = config::setting_text("merchant.logo_origin");
  // Tested before anything is sent, because the request below carries the user's API key and must
  // not go out over plain HTTP to another machine.
  if (!net::is_https_or_loopback_http(origin)) {
    log::warn("[BrandFetch] the setting merchant.logo_origin is not an https address");
    return unavailable();
  }
  Result<net::HttpClient> client = net::HttpClient::create();
  if (!client) return unavailable();

  net::HttpRequest request;
  request.url = llm::without_trailing_slashes(origin) + "/v2/brands/" + key;
  // The key is attached to this request only; download_image builds its own without it, as the
  // image address may belong to a different host.
  request.headers.push_back({"Authorization", "Bearer " + api_key});
  request.connect_timeout = kLogoConnectTimeout;
  request.total_timeout = kLogoRequestTimeout;
  Result<net::HttpResponse> response = client->send(request);
  if (!response) {
    // The transport's error text could repeat parts of the request, so the API key is removed from
    // it before logging.
    log::event(log::Level::Debug, "[BrandFetch] " + key + ": " + redact(response.error(), api_key));
    return unavailable();
  }
  if (!is_success(response->status)) {
    log::info("[BrandFetch] " + key + ": HTTP " + net::status_with_reason(response->status));
    return response->status == 404 ? not_found() : service_failed();
  }
  if (response->body_error) return unavailable();
  const Result<json> brand = parse_json(response->body);
  if (!brand) return service_failed();
  const std::optional<std::string> url = choose_logo_url(*brand);
  // A valid reply that lists no usable image is an answer about the brand, unlike the unreadable
  // reply above, which counts as a failure of the service.
  if (!url) return not_found();
  return download_image(*client, *url, resolve);
}

}  // namespace wexo::teller::merchant_intel
