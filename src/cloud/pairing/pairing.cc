/*
 * Runs the desktop's half of a pairing under the code that the user typed. pair_check_ready
 * reports whether there is something to send. pair_complete_exchange checks the code, copies the
 * access token from the shared client, fetches the phone's key, has complete_exchange seal the
 * payload for it and posts the result. The sealing needs the fetched key, and nothing is posted
 * unless the sealing succeeded.
 */
#include "cloud/pairing/pairing.h"

#include <algorithm>

#include "cloud/pairing/exchange.h"
#include "cloud/requests.h"
#include "cloud/vault_sync/vault_entry.h"
#include "common/json_depth.h"
#include "common/percent_encoding.h"
#include "common/text.h"
#include "teller/credentials.h"

namespace wexo::pairing {
namespace {

bool is_pairing_code(std::string_view code) {
  // "12345" and "12 456" are both refused. Spaces around the code do no harm, as
  // pair_complete_exchange trims them first.
  return code.size() == 6 && std::all_of(code.begin(), code.end(), is_ascii_digit);
}

// For error texts: a body that failed to arrive is shown as nothing rather than as a fragment.
std::string body_text(const net::HttpResponse& reply) { return reply.body_error ? std::string() : reply.body; }

// The phone's public key that the cloud holds under `code`.
Result<std::string> fetch_mobile_key(cloud::CloudClient& exchange, const std::string& token, std::string_view code) {
  Result<net::HttpResponse> reply =
      cloud::send_to_cloud(exchange, cloud::CloudService::Api,
                           {.method = "GET", .path = "/pair/pending?code=" + percent_encode(code), .bearer = token});
  if (!reply) return fail("Failed to reach pairing server: " + reply.error());
  // The status comes before the body, so a refusal is reported as one even when its body broke
  // off. Only after a success does a broken body become an error of its own.
  if (!cloud::is_success(reply->status)) {
    return fail("Pairing code not found or expired (HTTP " + net::status_with_reason(reply->status) +
                "): " + body_text(*reply));
  }
  if (reply->body_error) return fail("Invalid response from pairing server: " + *reply->body_error);
  const Result<json> body = parse_json(reply->body);
  if (!body) return fail("Invalid response from pairing server: " + body.error());
  const std::optional<std::string_view> key = find_text(*body, "mobile_pubkey");
  if (!key) return fail("Missing mobile_pubkey in pairing response");
  // Copied, since key is a view into body, which ends with this function.
  return std::string(*key);
}

Status post_sealed(cloud::CloudClient& exchange, const std::string& token, std::string_view code,
                   const PairingExchangeResult& sealed) {
  // json writes its keys sorted: "code", "desktop_pubkey", "encrypted_blob".
  Result<net::HttpResponse> reply = cloud::send_to_cloud(
      exchange, cloud::CloudService::Api,
      {.method = "POST",
       .path = "/pair/complete",
       .body =
           json{{"code", code}, {"desktop_pubkey", sealed.desktop_pubkey}, {"encrypted_blob", sealed.encrypted_blob}},
       .bearer = token});
  if (!reply) return fail("Failed to post encrypted credentials: " + reply.error());
  // The status alone decides. The body of a success is not looked at, so a fault in it does not
  // fail a pairing that the cloud has accepted.
  if (!cloud::is_success(reply->status)) {
    return fail("Failed to complete pairing (HTTP " + net::status_with_reason(reply->status) +
                "): " + body_text(*reply));
  }
  return {};
}

}  // namespace

json pair_check_ready() {
  auto enrollments = teller::load_enrollments();
  const std::size_t count = enrollments ? enrollments->size() : 0;
  const bool has_cert = cloud::vault_sync::vault_entry_present("teller.cert_pem");
  const bool has_key = cloud::vault_sync::vault_entry_present("teller.key_pem");
  // All three are needed: a certificate and a key with 0 enrollments are not ready. A true answer
  // says nothing about the contents, which build_payload decodes and decrypts later and may still
  // refuse.
  return json{{"enrollment_count", count},
              {"has_cert", has_cert},
              {"has_key", has_key},
              {"ready", has_cert && has_key && count > 0}};
}

Result<json> pair_complete_exchange(const CloudState& cloud, std::string_view entered) {
  const std::string_view code = trim(entered);
  // Checked first, so a mistyped code takes no lock and sends no request.
  if (!is_pairing_code(code)) return fail("Invalid pairing code \u2014 must be exactly 6 digits");
  std::optional<std::string> token;
  {
    // The inner block releases the lock before the first request; otherwise other users of the
    // client would wait for as long as the network takes.
    auto client = cloud->lock();
    token = client->auth_token;
  }
  if (!token) return fail("Not logged in \u2014 please log in first");

  cloud::CloudClient exchange;  // the HTTP client of this exchange alone
  Result<std::string> mobile_key = fetch_mobile_key(exchange, *token, code);
  if (!mobile_key) return std::move(mobile_key).take_error();
  Result<PairingExchangeResult> sealed = complete_exchange(*mobile_key);
  if (!sealed) return fail("Pairing encryption failed: " + sealed.error());
  // Until this point the cloud has only been asked for the phone's key, so an earlier failure
  // leaves nothing posted.
  if (Status posted = post_sealed(exchange, *token, code, *sealed); !posted) return std::move(posted).take_error();
  return json{{"message", kPairingComplete}, {"ok", true}};
}

}  // namespace wexo::pairing
