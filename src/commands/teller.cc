/*
 * Answers the page's bank commands. The first four hand over to the cache, sankey and anomaly
 * functions. The others meet in the vault: saving credentials writes the application id, the
 * certificate and the protected key, starting a bank link needs that id, and the account and
 * balance commands load credentials and enrollments, build a mutual-TLS client and send requests
 * with an enrollment's token. A failed step normally ends the command with its error, but a bank
 * that cannot list its accounts only adds a warning.
 */
#include "commands/teller.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <future>
#include <string>

#include "cloud/dpapi.h"
#include "common/base64.h"
#include "host/app_handle.h"
#include "host/opener.h"
#include "teller/anomalies/insights.h"
#include "teller/cache/advanced_query.h"
#include "teller/cache/intelligence.h"
#include "teller/cache/purge.h"
#include "teller/callback.h"
#include "teller/cert_zip.h"
#include "teller/client.h"
#include "teller/credentials.h"
#include "teller/institutions.h"
#include "teller/link_flow.h"
#include "teller/log.h"
#include "teller/neighbours.h"
#include "teller/sankey.h"
#include "vault/vault.h"

namespace wexo::commands::teller {

// The log line and the reply carry the same two counts: the rows deleted and the manual overrides
// that were kept.
Result<json> teller_invalidate_auto_categories(const host::Call&) {
  auto cleared = wexo::teller::cache::clear_auto_tx_intelligence();
  if (!cleared) return std::move(cleared).take_error();
  log::info("[Teller] Invalidated " + std::to_string(cleared->deleted) + " auto-categorized rows (" +
            std::to_string(cleared->preserved_overrides) + " manual overrides preserved)");
  return json{{"deleted", cleared->deleted}, {"preserved_overrides", cleared->preserved_overrides}};
}

Result<json> transaction_query_advanced(const host::Call& call) {
  auto rows = wexo::teller::cache::query_transactions_advanced(call.value("filter_json"));
  if (!rows) return std::move(rows).take_error();
  return json{{"transactions", std::move(*rows)}};
}

Result<json> cashflow_sankey_get(const host::Call& call) {
  return wexo::teller::sankey::build_sankey(call.text("period_key"), call.value("options_json"));
}

Result<json> teller_get_anomalies(const host::Call&) {
  // Upper limit handed to the anomaly code; the page has no argument to change it.
  constexpr std::size_t kMaxFindings = 8;
  return wexo::teller::anomalies::anomaly_insights(kMaxFindings);
}

// ---------------------------------------------------------------------------
// The bank side: credentials, enrollments, accounts, balances, institutions
// and the bank link.
namespace {

namespace bank = wexo::teller;

// Five minutes, given to both the callback server and the waiter in teller_start_connect, so that
// the two work with the same limit.
constexpr std::chrono::seconds kLinkLifetime{300};

// Strips Unicode white space from both ends, so a pasted id with a no-break space around it is
// trimmed too. The indexes move by whole code points, which keeps surrogate pairs together. Text
// that is all white space ends with start equal to end and gives "".
std::string trim_unicode(const std::string& text) {
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(text);
  int32_t start = 0;
  int32_t end = s.length();
  while (start < end && u_isUWhiteSpace(s.char32At(start))) start = s.moveIndex32(start, 1);
  while (end > start && u_isUWhiteSpace(s.char32At(s.moveIndex32(end, -1)))) end = s.moveIndex32(end, -1);
  std::string out;
  s.tempSubStringBetween(start, end).toUTF8String(out);
  return out;
}

// The first `n` code points of `text`.
std::string first_chars(const std::string& text, int32_t n, bool* longer = nullptr) {
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(text);
  // Counts code points and not UTF-16 units, so a character stored as a surrogate pair counts once
  // and is not cut in half. With n = 4, "abcdef" gives "abcd" and sets `longer` to true, while
  // "ab" gives "ab" and false.
  const int32_t count = s.countChar32();
  if (longer) *longer = count > n;
  std::string out;
  s.tempSubString(0, s.moveIndex32(0, std::min(n, count))).toUTF8String(out);
  return out;
}

// Writes the three credential keys in order; on a failure removes what this
// call wrote before it (the removals' own errors are ignored on purpose).
Status store_credentials(const std::string& app_id, const std::string& cert_b64, const std::string& key_b64) {
  // Nothing has been written yet when this first step fails, so there is nothing to remove.
  if (Status s = vault::set("teller.app_id", app_id); !s) return fail("Failed to save app_id: " + s.error());
  if (Status s = vault::set("teller.cert_pem", cert_b64); !s) {
    (void)vault::delete_key("teller.app_id");
    return fail("Failed to save cert: " + s.error());
  }
  if (Status s = vault::set("teller.key_pem", key_b64); !s) {
    (void)vault::delete_key("teller.app_id");
    (void)vault::delete_key("teller.cert_pem");
    return fail("Failed to save key: " + s.error());
  }
  return {};
}

// teller_get_accounts puts the accounts of all enrollments into one array; the added id tells
// which enrollment each came from.
json account_with_enrollment(const bank::TellerAccount& account, const std::string& enrollment_id) {
  json object = bank::account_to_json(account);
  object["enrollment_id"] = enrollment_id;
  return object;
}

// Works on the raw stored JSON, so an element that is not an object, or whose id is missing or not
// text, counts as no match instead of throwing.
bool has_text_id(const json& element, const std::string& id) {
  if (!element.is_object()) return false;
  const auto it = element.find("enrollment_id");
  return it != element.end() && it->is_string() && it->get_ref<const std::string&>() == id;
}

}  // namespace

// Reads, unpacks and protects everything before the first vault write, so a bad archive or a
// failed protection leaves the stored credentials as they were.
Result<json> teller_save_credentials(const host::Call& call) {
  const std::string app_id = trim_unicode(call.text("app_id"));
  if (app_id.empty()) return fail("Application ID is required");
  const std::string zip_path = call.text("zip_path");
  // The path comes from the page, so it is accepted only if the user picked it in an open dialog;
  // this must stay ahead of the read.
  if (!call.app().dialog_grants().may_read(zip_path)) {
    return fail("Cannot open zip file: not allowed: " + zip_path + " was not chosen in an open dialog");
  }
  // The archive is read on the blocking pool so that no worker waits on the disk.
  std::promise<Result<bank::CertificatePems>> read;
  auto pems_future = read.get_future();
  // The task holds `read` by reference and its own copy of the path. The get() below blocks until
  // the task has set the value, so `read` must not go out of scope before that wait.
  call.app().runtime().spawn_blocking(
      [&read, zip_path] { read.set_value(bank::extract_pems_from_zip(zip_path)); });
  auto pems = pems_future.get();
  if (!pems) return std::move(pems).take_error();

  // Only the private key goes through DPAPI. The result is binary, so it is stored as base64 text;
  // the certificate is encoded the same way but not encrypted.
  auto blob = cloud::dpapi::protect(pems->key_pem);
  if (!blob) return fail("DPAPI protect failed: " + blob.error());
  if (Status stored = store_credentials(app_id, base64::encode(pems->certificate_pem), base64::encode(*blob));
      !stored) {
    return std::move(stored).take_error();
  }
  // The log gets at most the first eight characters of the id.
  log::info("[Teller] Credentials saved for app_id: " + first_chars(app_id, 8));
  bank::neighbours::try_auto_push(call.app());
  return json{{"status", "ok"}};
}

// The application id alone decides "configured"; a vault error is returned as an error and not as
// "not configured".
Result<json> teller_has_credentials(const host::Call&) {
  auto app_id = vault::get("teller.app_id");
  if (!app_id) return std::move(app_id).take_error();
  if (!*app_id) return json{{"configured", false}, {"app_id_preview", nullptr}};
  bool longer = false;
  const std::string head = first_chars(**app_id, 4, &longer);
  // An id of four characters or fewer is shown as "****" alone, since its head would be the whole
  // id: "app_123" gives "app_****", but "app1" gives "****".
  return json{{"configured", true}, {"app_id_preview", longer ? head + "****" : std::string("****")}};
}

// Tries each of the four keys even after one fails, so a single error does not leave the rest
// behind. Failures are joined as "key: error; key: error". "teller.environment" is not among the
// keys and stays.
Result<json> teller_clear_credentials(const host::Call&) {
  std::string failures;
  for (const char* key : {"teller.app_id", "teller.cert_pem", "teller.key_pem", "teller.enrollments"}) {
    if (auto deleted = vault::delete_key(key); !deleted) {
      failures += (failures.empty() ? "" : "; ") + std::string(key) + ": " + deleted.error();
    }
  }
  if (!failures.empty()) {
    log::error("[Teller] " + failures);
    return fail("Failed to clear some credentials: " + failures);
  }
  log::info("[Teller] Credentials cleared");
  return json{{"status", "cleared"}};
}

// Answers from the stored enrollments without asking the bank; "account_count" is the length of
// the stored account list.
Result<json> teller_list_enrollments(const host::Call&) {
  auto enrollments = bank::load_enrollments();
  if (!enrollments) return std::move(enrollments).take_error();
  json listed = json::array();
  for (const bank::TellerEnrollment& enrollment : *enrollments) {
    json accounts = json::array();
    for (const bank::TellerAccount& account : enrollment.accounts) accounts.push_back(bank::account_to_json(account));
    listed.push_back(json{{"enrollment_id", enrollment.enrollment_id},
                          {"institution_name", enrollment.institution_name},
                          {"account_count", enrollment.accounts.size()},
                          {"accounts", std::move(accounts)}});
  }
  return json{{"enrollments", std::move(listed)}};
}

Result<json> teller_remove_enrollment(const host::Call& call) {
  const std::string id = call.text("enrollment_id");
  auto stored = vault::get("teller.enrollments");
  if (!stored) return std::move(stored).take_error();
  // With no enrollment list stored at all, the removal counts as done: "purged" is null and the
  // reply has no "enrollment_id". A list that exists but lacks the id gives the not-found error
  // instead.
  if (!*stored) return json{{"status", "removed"}, {"purged", nullptr}};
  // Filled inside the callback and read after it for the reply.
  json purged;
  Status removed = bank::update_enrollments([&](json& list) -> Status {
    const auto found = std::find_if(list.begin(), list.end(), [&](const json& e) { return has_text_id(e, id); });
    if (found == list.end()) return fail("Enrollment '" + id + "' not found");
    std::vector<std::string> account_ids;
    if (const auto accounts = found->find("accounts"); accounts != found->end() && accounts->is_array()) {
      for (const json& account : *accounts) {
        // The contains() test must come first: on a const json object, operator[] with a missing
        // key is undefined behaviour. Accounts without a text id are skipped.
        if (account.is_object() && account.contains("id") && account["id"].is_string()) {
          account_ids.push_back(account["id"].get<std::string>());
        }
      }
    }
    // The cached data goes before the enrollment does. If the purge fails, the callback returns
    // with the list unchanged, so the account ids needed for another try are still in it.
    auto stats = bank::cache::purge_account_data(account_ids);
    if (!stats) return fail("Failed to purge cached data for enrollment: " + stats.error());
    purged = bank::to_json(*stats);
    json kept = json::array();
    // Elements that do not match are kept in their order, including any that are not valid
    // enrollments.
    for (json& element : list) {
      if (!has_text_id(element, id)) kept.push_back(std::move(element));
    }
    list = std::move(kept);
    return {};
  });
  if (!removed) return std::move(removed).take_error();
  bank::neighbours::try_auto_push(call.app());
  return json{{"status", "removed"}, {"enrollment_id", id}, {"purged", std::move(purged)}};
}

// Asks the bank for the accounts of each enrollment in turn. Credentials, client or token
// decryption failing ends the command, while a failed listing is noted in "warnings" and the loop
// goes on: with two banks and one failing, the reply has the other's accounts and one warning. If
// each listing fails, the command still succeeds with an empty "accounts".
Result<json> teller_get_accounts(const host::Call&) {
  auto creds = bank::load_teller_creds();
  if (!creds) return std::move(creds).take_error();
  auto client = bank::client::build_mtls_client(creds->certificate_pem, creds->key_pem);
  if (!client) return std::move(client).take_error();
  json accounts = json::array();
  json warnings = json::array();
  for (const bank::TellerEnrollment& enrollment : creds->enrollments) {
    auto token = bank::decrypt_token(enrollment.access_token_encrypted);
    if (!token) return std::move(token).take_error();
    auto listed = bank::client::list_accounts(**client, *token);
    // Wiped before the result is looked at, so the plain token is cleared on the failure path as
    // well.
    bank::wipe_secret(*token);
    if (!listed) {
      const std::string warning = enrollment.institution_name + ": " + listed.error();
      log::warn("[Teller] get_accounts error for " + warning);
      warnings.push_back(warning);
      continue;
    }
    for (const bank::TellerAccount& account : *listed) {
      accounts.push_back(account_with_enrollment(account, enrollment.enrollment_id));
    }
  }
  return json{{"accounts", std::move(accounts)}, {"warnings", std::move(warnings)}};
}

// Finds the token of the enrollment that holds the account, then makes one request. Each failing
// step is logged with its own prefix, since the error returned to the page does not name the step.
Result<json> teller_get_balance(const host::Call& call) {
  const std::string account_id = call.text("account_id");
  auto creds = bank::load_teller_creds();
  if (!creds) {
    log::error("[Teller] load_creds failed for balance: " + creds.error());
    return std::move(creds).take_error();
  }
  auto client = bank::client::build_mtls_client(creds->certificate_pem, creds->key_pem);
  if (!client) {
    log::error("[Teller] mTLS client failed: " + client.error());
    return std::move(client).take_error();
  }
  auto token = bank::find_token_for_account(creds->enrollments, account_id);
  if (!token) {
    log::error("[Teller] token lookup failed for " + account_id + ": " + token.error());
    return std::move(token).take_error();
  }
  auto balance = bank::client::get_balance(**client, *token, account_id);
  // Has to follow the request, which needs the token, and come before the error return below,
  // which would otherwise skip it.
  bank::wipe_secret(*token);
  if (!balance) {
    log::error("[Teller] balance API failed for " + account_id + ": " + balance.error());
    return std::move(balance).take_error();
  }
  return json{{"balance", json{{"account_id", balance->account_id},
                               {"available", balance->available},
                               {"currency", balance->currency},
                               {"ledger", balance->ledger}}}};
}

Result<json> teller_list_institutions(const host::Call&) { return bank::list_institutions(); }

// Starts the bank link and returns at once: "connecting" means that the browser was opened, not
// that the link succeeded. The outcome is handled later by the waiter.
Result<json> teller_start_connect(const host::Call& call) {
  auto app_id = vault::get("teller.app_id");
  if (!app_id) return std::move(app_id).take_error();
  if (!*app_id) return fail("Teller credentials not configured. Import your teller.zip first.");
  auto environment = vault::get("teller.environment");
  if (!environment) return std::move(environment).take_error();

  const host::AppHandle& app = call.app();
  // The server starts before the browser because its port goes into the page's address. A missing
  // environment setting counts as "development"; a vault error has already ended the command
  // above.
  auto server = bank::callback::start_teller_callback_server(app.runtime().io(), **app_id,
                                                             environment->value_or("development"), kLinkLifetime);
  if (!server) return fail("Failed to start callback server: " + server.error());
  const std::string port = std::to_string(server->port);
  if (Status opened = host::open_detached("http://127.0.0.1:" + port + "/teller/start"); !opened) {
    return fail("Failed to open browser: " + opened.error());
  }
  log::info("[Teller] Opened Teller Connect launcher, waiting for callback on port " + port);
  // The task outlives this call, so it captures copies of the app handle and the channel and no
  // reference to the call.
  app.runtime().spawn([app, channel = server->channel] { bank::run_enrollment_waiter(app, channel, kLinkLifetime); });
  return json{{"status", "connecting"}};
}

}  // namespace wexo::commands::teller
