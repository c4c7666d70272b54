/*
 * Fetches accounts, balances and transactions from the bank API and turns the JSON into records.
 * build_mtls_client checks the two PEM texts and makes a BankClient; the request functions then
 * build a path, send it through get_json and map the parsed body field by field. get_json borrows
 * an HTTP client from a pool guarded by the mutex, sends one request, wipes the secrets copied
 * into it and puts the client back. sync_account_transactions repeats the page request, using the
 * last id it saw as the cursor. Failures travel up as Result values.
 */
#include "teller/client.h"

#include "common/percent_encoding.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <chrono>
#include <cstdio>
#include <utility>

#include "common/text.h"
#include "config/settings.h"
#include "net/json_body.h"

namespace wexo::teller::client {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kTotalTimeout{30};
constexpr std::chrono::seconds kConnectTimeout{10};

// Takes the oldest error of this thread's OpenSSL queue, which is the first cause, and drops the
// rest so that a later call does not report them as its own. An empty queue gives `fallback`.
std::string openssl_error(std::string_view fallback) {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return std::string(fallback);
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

// Checks that `pem` holds at least one certificate and one private key.
Status check_identity(const std::string& pem) {
  using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;
  Bio certs(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
  std::unique_ptr<X509, decltype(&X509_free)> cert(PEM_read_bio_X509(certs.get(), nullptr, nullptr, nullptr),
                                                    &X509_free);
  if (!cert) return fail(openssl_error("no certificate section"));
  // The certificate read has moved the first BIO forward, so the key gets a BIO of its own that
  // starts at the beginning. The PEM readers skip sections of other types, so the key may stand
  // before or after the certificate.
  Bio keys(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      PEM_read_bio_PrivateKey(keys.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
  ERR_clear_error();  // reading past the certificate sections leaves "no start line" behind
  if (!key) return fail("no private key section");
  return {};
}

// Overwrites the bytes before clearing, because clear() alone only sets the length to zero and
// leaves the text in the buffer. OPENSSL_cleanse is used since a plain memset before a clear may
// be optimized away.
void wipe(std::string& secret) {
  if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
  secret.clear();
}

// Walks down one object member per key and answers a pointer into `value`, so the result is valid
// only as long as `value` is. A missing key, a non-object on the way or a final value that is not
// a string gives nullptr. For {"details", "category"} it enters "details" first and then looks up
// "category" there.
const std::string* text_at(const json& value, std::initializer_list<const char*> path) {
  const json* at = &value;
  for (const char* key : path) {
    if (!at->is_object()) return nullptr;
    const auto it = at->find(key);
    if (it == at->end()) return nullptr;
    at = &*it;
  }
  return at->is_string() ? at->get_ptr<const std::string*>() : nullptr;
}

// Sets a std::string or an InternedText `field` to the text at `path`, if there is one.
template <class Text>
void take(Text& field, const json& value, std::initializer_list<const char*> path) {
  if (const std::string* text = text_at(value, path)) field = *text;
}

// Passes a failed `body` on unchanged, so callers can hand over the result of get_json without
// testing it. The records keep the order of the array; an empty array gives an empty vector, not
// an error.
template <class Record, class Map>
Result<std::vector<Record>> map_array(Result<json> body, Map map) {
  if (!body) return std::move(body).take_error();
  if (!body->is_array()) return fail("error decoding response body: expected a JSON array");
  std::vector<Record> records;
  records.reserve(body->size());
  for (const json& element : *body) records.push_back(map(element));
  return records;
}

// The account id is one path segment whatever it holds: an id of ".." must
// not turn "/accounts/../transactions" into another resource of the API.
std::string account_path(std::string_view account_id, std::string_view tail) {
  return "/accounts/" + percent_encode_segment(account_id) + std::string(tail);
}

// The line is an argument of "%s" and not the format itself, so a percent sign in an account id is
// printed as it is.
void perf_line(const std::string& line) { std::fprintf(stderr, "[Teller][perf] sync %s\n", line.c_str()); }

}  // namespace

BankClient::BankClient(net::ClientIdentity identity, std::string base_url)
    : identity_(std::move(identity)), base_url_(std::move(base_url)) {}

BankClient::~BankClient() {
  wipe(identity_.private_key_pem);
  wipe(identity_.certificate_pem);  // the joined text holds the key as well
}

// Takes the client returned last, or creates one when none is idle. The inner block releases the
// mutex before the creation, so other threads need not wait for it.
Result<net::HttpClient> BankClient::borrow() const {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      net::HttpClient client = std::move(idle_.back());
      idle_.pop_back();
      return client;
    }
  }
  return net::HttpClient::create();
}

// Nothing trims the pool, so it can grow to the highest number of clients that were out at the
// same time.
void BankClient::give_back(net::HttpClient client) const {
  std::lock_guard lock(mutex_);
  idle_.push_back(std::move(client));
}

Result<json> BankClient::get_json(const std::string& path_and_query, std::string_view token) const {
  auto http = borrow();
  if (!http) return std::move(http).take_error();
  net::HttpRequest request;
  request.url = base_url_ + path_and_query;
  request.connect_timeout = kConnectTimeout;
  request.total_timeout = kTotalTimeout;
  // This is a copy, as the method is const and identity_ must serve the next request. The copy is
  // what gets wiped below.
  request.client_identity = identity_;
  request.basic_auth = net::BasicAuth{std::string(token), ""};
  auto response = http->send(request);
  // The wipes and the return to the pool come before the first look at `response`, so a failed
  // send passes through them as well.
  wipe(request.client_identity->private_key_pem);
  wipe(request.client_identity->certificate_pem);
  wipe(request.basic_auth->user);
  give_back(std::move(*http));
  if (!response) return std::move(response).take_error();
  if (response->status < 200 || response->status > 299) {
    // With body_error set the body is left out, and the message ends after the status.
    const std::string body = response->body_error ? std::string() : response->body;
    return fail("Teller API error (" + net::status_with_reason(response->status) + "): " + body);
  }
  return net::decode_json_body(*response);
}

Result<std::unique_ptr<BankClient>> build_mtls_client(std::string_view certificate_pem, std::string_view key_pem) {
  std::string joined;
  // Trimming only shortens the texts, so their full sizes plus one byte for the line feed are
  // enough for a single allocation.
  joined.reserve(certificate_pem.size() + key_pem.size() + 1);
  // The line feed keeps the END line of the certificate and the BEGIN line of the key apart;
  // trimming may have removed the one that separated them.
  joined.append(trim(certificate_pem)).append("\n").append(trim(key_pem));
  if (Status identity = check_identity(joined); !identity) {
    wipe(joined);
    return fail("Failed to build mTLS identity: " + identity.error());
  }
  const std::string base_url = config::setting_text("bank.api_base_url");
  // rfind with position 0 matches only at the start, so this is a prefix test, and a
  // case-sensitive one. The access token travels as basic authentication and would be readable on
  // the wire over plain http.
  if (base_url.rfind("https://", 0) != 0) {
    wipe(joined);
    return fail("Failed to build mTLS client: the bank API address is not an https address");
  }
  // curl reads the certificate chain and the key from the same PEM text.
  net::ClientIdentity identity{joined, joined};
  wipe(joined);
  return std::make_unique<BankClient>(std::move(identity), base_url);
}

TellerAccount account_from_json(const json& value) {
  TellerAccount account;
  take(account.id, value, {"id"});
  take(account.name, value, {"name"});
  take(account.last_four, value, {"last_four"});
  take(account.type, value, {"type"});
  take(account.subtype, value, {"subtype"});
  take(account.institution, value, {"institution", "name"});
  return account;
}

// The account id comes from the caller and not from the body, so the balance carries the id that
// was asked for.
TellerBalance balance_from_json(const json& value, std::string account_id) {
  TellerBalance balance;
  balance.account_id = std::move(account_id);
  take(balance.available, value, {"available"});
  take(balance.ledger, value, {"ledger"});
  take(balance.currency, value, {"currency"});
  return balance;
}

TellerTransaction transaction_from_json(const json& value, std::string account_id) {
  TellerTransaction tx;
  // Set before take, which leaves a field alone when there is no text: a missing amount, or one
  // sent as a JSON number, stays "0".
  tx.amount = "0";
  take(tx.id, value, {"id"});
  take(tx.amount, value, {"amount"});
  take(tx.date, value, {"date"});
  take(tx.description, value, {"description"});
  take(tx.category, value, {"details", "category"});
  take(tx.counterparty, value, {"details", "counterparty", "name"});
  take(tx.tx_type, value, {"type"});
  take(tx.status, value, {"status"});
  tx.account_id = std::move(account_id);
  return tx;
}

Result<std::vector<TellerAccount>> list_accounts(const BankClient& client, std::string_view token) {
  return map_array<TellerAccount>(client.get_json("/accounts", token), account_from_json);
}

Result<TellerBalance> get_balance(const BankClient& client, std::string_view token, std::string_view account_id) {
  auto body = client.get_json(account_path(account_id, "/balances"), token);
  if (!body) return std::move(body).take_error();
  return balance_from_json(*body, std::string(account_id));
}

Result<std::vector<TellerTransaction>> get_transactions_from(const BankClient& client, std::string_view token,
                                                             std::string_view account_id, unsigned count,
                                                             const std::optional<std::string>& from_id) {
  std::string query = "?count=" + std::to_string(count);
  // Without a cursor the query is "?count=250"; with one it becomes "?count=250&from_id=..." with
  // the id percent-encoded, so that an "&" in it cannot start another parameter.
  if (from_id) query += "&from_id=" + percent_encode(*from_id);
  return map_array<TellerTransaction>(
      client.get_json(account_path(account_id, "/transactions") + query, token),
      [&](const json& element) { return transaction_from_json(element, std::string(account_id)); });
}

// With 600 unknown transactions the pages hold 250, 250 and 100, and the short third page ends the
// loop. With 500 the second page is full, so a third request is made and comes back empty. If the
// first page holds only known ids, one request is enough.
Result<std::vector<TellerTransaction>> sync_account_transactions(const BankClient& client, std::string_view token,
                                                                 std::string_view account_id,
                                                                 const std::unordered_set<std::string>& known) {
  const Clock::time_point started = Clock::now();
  const std::string id(account_id);
  std::vector<TellerTransaction> fresh;
  std::optional<std::string> cursor;
  unsigned pages = 0;
  for (;;) {
    ++pages;
    const Clock::time_point page_started = Clock::now();
    auto page = get_transactions_from(client, token, account_id, kPageSize, cursor);
    if (!page) return std::move(page).take_error();
    const std::string fetch_time = format_duration(Clock::now() - page_started);
    if (page->empty()) {
      perf_line(id + " page " + std::to_string(pages) + " EMPTY in " + fetch_time);
      break;
    }
    std::size_t new_on_page = 0;
    for (TellerTransaction& tx : *page) {
      // Copied before the push_back below moves the id out of `tx`. Known transactions advance the
      // cursor too, since it marks the position in the API's list and not in `fresh`.
      cursor = tx.id;
      if (known.contains(tx.id)) continue;
      fresh.push_back(std::move(tx));
      ++new_on_page;
    }
    perf_line(id + " page " + std::to_string(pages) + " fetched=" + std::to_string(page->size()) +
              " new=" + std::to_string(new_on_page) + " fetch_time=" + fetch_time);
    // page->size() still counts the transactions moved into `fresh`, because moving from an
    // element does not remove it.
    if (new_on_page == 0 || page->size() < kPageSize) break;
  }
  perf_line(id + " DONE in " + format_duration(Clock::now() - started) + ", " + std::to_string(pages) + " pages, " +
            std::to_string(fresh.size()) + " new txns");
  return fresh;
}

// Splits the count into whole units and a remainder. 1,520,000,000 ns gives 1 and 520000000, which
// is cut to "1.52s"; 999 ns is below a microsecond and stays "999ns". A negative duration counts
// as zero and gives "0ns".
std::string format_duration(std::chrono::nanoseconds elapsed) {
  struct Unit {
    long long nanos;
    int digits;
    const char* suffix;
  };
  static constexpr Unit kUnits[] = {{1'000'000'000, 9, "s"}, {1'000'000, 6, "ms"}, {1'000, 3, "µs"}, {1, 0, "ns"}};
  const long long ns = elapsed.count() < 0 ? 0 : elapsed.count();
  for (const Unit& unit : kUnits) {
    if (ns < unit.nanos && unit.nanos != 1) continue;
    std::string text = std::to_string(ns / unit.nanos);
    if (unit.digits > 0 && ns % unit.nanos != 0) {
      std::string fraction = std::to_string(ns % unit.nanos);
      // Restores the leading zeros that to_string drops: for 1,005,000,000 ns the remainder
      // 5000000 has seven digits, so two zeros go in front and the result is "1.005s", not "1.5s".
      // The remainder is not zero here, so the erase below finds a digit to keep.
      fraction.insert(0, static_cast<std::size_t>(unit.digits) - fraction.size(), '0');
      fraction.erase(fraction.find_last_not_of('0') + 1);
      text += "." + fraction;
    }
    return text + unit.suffix;
  }
  return "0ns";
}

}  // namespace wexo::teller::client
