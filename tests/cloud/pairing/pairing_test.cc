// Pairing with the phone: the payload in the phone's field order, sealed so
// that a test phone holding the P-256 key opens it; the exchange with the
// real account server; and the refusals.
#include "cloud/pairing/pairing.h"

#include <gtest/gtest.h>

#include "cloud/cloud_fixture.h"
#include "cloud/dpapi.h"
#include "cloud/pairing/exchange.h"
#include "cloud/vault_sync/credentials_fixture.h"
#include "common/base64.h"
#include "support/test_app.h"
#include "support/test_phone.h"

namespace wexo::pairing {
namespace {

// Drives pairing at three depths: payload building and sealing from the local vault, the full
// exchange against the account server, and the exchange against scripted replies. The bank
// credentials and enrollments a test stores are what build_payload reads, and complete_exchange
// seals that content to the phone's public key. pair_complete_exchange adds the network part: it
// looks the code up at /pair/pending, seals for the key it gets back, and posts the result to
// /pair/complete. Credentials, enrollments and scripted replies must therefore be in place before
// the call under test.
class PairingPayloadTest : public testing::FreshVault {};

// Gives an account in its stored shape, which differs from what the phone gets: "type" arrives
// there as "account_type", and the nested institution object shrinks to its name, "Chase".
json account(const std::string& id) {
  return {{"id", id},
          {"name", "Checking"},
          {"last_four", "4321"},
          {"type", "depository"},
          {"subtype", "checking"},
          {"institution", {{"id", "chase"}, {"name", "Chase"}}}};
}

TEST_F(PairingPayloadTest, TheTestPhoneOpensThePayloadInItsFieldOrder) {
  store_credentials("app_pair_1");
  store_enrollments(json::array({testing::stored_enrollment("enr_1", "tok_pair_1", json::array({account("acc_1")}))}));
  for (const bool compressed : {false, true}) {
    testing::TestPhone phone(compressed);
    // A compressed P-256 point is a prefix byte and the 32-byte X, so 33 bytes; an uncompressed
    // one adds the 32-byte Y, so 65. Running both shows that the phone may send either.
    EXPECT_EQ(base64::decode(phone.public_key_b64())->size(), compressed ? 33u : 65u);
    auto sealed = complete_exchange(phone.public_key_b64());
    ASSERT_TRUE(sealed.ok()) << sealed.error();
    // 65 bytes make 22 base64 groups of 4 characters, so 88. The desktop's key has this length
    // whichever form the phone used; a compressed key would take 44.
    EXPECT_EQ(sealed->desktop_pubkey.size(), 88u);
    auto plain = phone.open(sealed->desktop_pubkey, sealed->encrypted_blob);
    ASSERT_TRUE(plain.ok()) << plain.error();
    // Compared as text, not as parsed JSON, so that a changed field order fails the test. Dumping
    // the PEM strings through json gives their line breaks the same escapes as in the payload.
    const std::string expected =
        R"({"cert_pem":)" + json(testing::kBankIdentity.certificate_pem).dump() + R"(,"key_pem":)" +
        json(testing::kBankIdentity.private_key_pem).dump() +
        R"(,"app_id":"app_pair_1","enrollments":[{"enrollment_id":"enr_1","access_token":"tok_pair_1",)"
        R"("institution_name":"Chase","accounts":[{"id":"acc_1","name":"Checking","last_four":"4321",)"
        R"("account_type":"depository","subtype":"checking","institution":"Chase"}]}]})";
    EXPECT_EQ(*plain, expected) << (compressed ? "compressed" : "uncompressed");
  }
}

TEST_F(PairingPayloadTest, EachExchangeHasItsOwnKeyAndBlob) {
  store_credentials();
  testing::TestPhone phone;
  auto a = complete_exchange(phone.public_key_b64());
  auto b = complete_exchange(phone.public_key_b64());
  ASSERT_TRUE(a.ok() && b.ok());
  // The same phone key and the same stored data still give a new desktop key and blob each time.
  // The last check shows that both open to equal text, so the difference comes from the sealing
  // and not from the payload.
  EXPECT_NE(a->desktop_pubkey, b->desktop_pubkey);
  EXPECT_NE(a->encrypted_blob, b->encrypted_blob);
  EXPECT_EQ(*phone.open(a->desktop_pubkey, a->encrypted_blob), *phone.open(b->desktop_pubkey, b->encrypted_blob));
}

TEST_F(PairingPayloadTest, PhoneKeysThatAreNoPointAreRefused) {
  store_credentials();
  // Has the right prefix and the right length, 1 + 64 = 65 bytes, so a check of the form alone
  // would let it through; it has to be refused for its coordinates.
  const std::string off_curve = "\x04" + std::string(64, '\x01');
  // Only broken base64 has a message of its own; each key that decodes but gives no usable point
  // ends in the same "crypto error". The lone zero byte is built with a count because a "\0"
  // literal would convert to an empty string.
  struct Case {
    const char* name;
    std::string key;
    std::string error;
  } cases[] = {
      {"not base64", "not base64!", "Invalid mobile public key base64"},
      {"the point at infinity", base64::encode(std::string(1, '\0')), "Invalid mobile public key: crypto error"},
      {"off the curve", base64::encode(off_curve), "Invalid mobile public key: crypto error"},
      {"a compressed prefix on 65 bytes", base64::encode("\x02" + std::string(64, '\x01')),
       "Invalid mobile public key: crypto error"},
  };
  for (const Case& c : cases) {
    auto sealed = complete_exchange(c.key);
    ASSERT_FALSE(sealed.ok()) << c.name;
    EXPECT_EQ(sealed.error(), c.error) << c.name;
  }
}

TEST_F(PairingPayloadTest, TheApplicationIdFallsBackToTheOlderEntryAndElseIsEmpty) {
  store_credentials();
  // The stored credentials come with a current id, which has to go before the fallback can show.
  // The steps then go from no entry, to the older one alone, to both together, where
  // "teller.app_id" wins.
  ASSERT_TRUE(vault::delete_key("teller.app_id").ok());
  EXPECT_EQ(build_payload()->app_id, "");
  ASSERT_TRUE(vault::set("teller.application_id", "app_older").ok());
  EXPECT_EQ(build_payload()->app_id, "app_older");
  ASSERT_TRUE(vault::set("teller.app_id", "app_current").ok());
  EXPECT_EQ(build_payload()->app_id, "app_current");
}

TEST_F(PairingPayloadTest, MissingOrDamagedCredentialsFailWithTheirMessages) {
  // Each step mends just the fault reported before it, so the messages also pin the order of the
  // checks: certificate present, base64, UTF-8, then key present and unprotected. The text "CERT"
  // gets past the certificate checks, so the content is not parsed as PEM here.
  EXPECT_EQ(build_payload().error(), "Teller certificate not configured");
  ASSERT_TRUE(vault::set("teller.cert_pem", "***").ok());
  EXPECT_EQ(build_payload().error(), "Invalid cert base64");
  ASSERT_TRUE(vault::set("teller.cert_pem", base64::encode("\xff\xfe")).ok());
  EXPECT_EQ(build_payload().error(), "Invalid cert PEM UTF-8");
  ASSERT_TRUE(vault::set("teller.cert_pem", base64::encode("CERT")).ok());
  EXPECT_EQ(build_payload().error(), "Teller key not configured");
  // Valid base64, so decoding succeeds and the failure comes from DPAPI, which did not produce
  // these bytes.
  ASSERT_TRUE(vault::set("teller.key_pem", base64::encode("not a machine-key blob")).ok());
  EXPECT_EQ(build_payload().error(), "DPAPI unprotect key failed");
}

TEST_F(PairingPayloadTest, OneUndecryptableTokenFailsTheWholePayload) {
  store_credentials();
  json broken = testing::stored_enrollment("enr_2", "tok", json::array({account("acc_2")}));
  // Forty plain bytes decode from base64 without trouble but were never encrypted, so the failure
  // falls in the decryption step.
  broken["access_token_encrypted"] = base64::encode(std::string(40, 'x'));
  // A name unlike that of the intact enrollment shows that the message lists the broken one: it
  // counts 1 of the 2 stored and names Ally.
  broken["institution_name"] = "Ally";
  store_enrollments(
      json::array({testing::stored_enrollment("enr_1", "tok_1", json::array({account("acc_1")})), broken}));
  EXPECT_EQ(build_payload().error(),
            "Failed to decrypt access tokens for 1 enrollment(s): Ally (enr_2). Reconnect these institutions on "
            "desktop, then retry pairing.");
  EXPECT_EQ(log_.messages("[Pairing] FAILED").size(), 1u);
}

// Readiness is stricter than build_payload: with credentials but no enrollments the payload is
// still built, while "ready" stays false until the count is above 0.
TEST_F(PairingPayloadTest, ReadinessNeedsCertificateKeyAndAnEnrollment) {
  EXPECT_EQ(pair_check_ready(),
            (json{{"enrollment_count", 0}, {"has_cert", false}, {"has_key", false}, {"ready", false}}));
  store_credentials();
  EXPECT_EQ(pair_check_ready(),
            (json{{"enrollment_count", 0}, {"has_cert", true}, {"has_key", true}, {"ready", false}}));
  EXPECT_TRUE(build_payload()->enrollments.empty()) << "no enrollments still makes a payload";
  store_enrollments(json::array({testing::stored_enrollment("enr_1", "tok_1", json::array({account("acc_1")}))}));
  EXPECT_EQ(pair_check_ready(),
            (json{{"enrollment_count", 1}, {"has_cert", true}, {"has_key", true}, {"ready", true}}));
}

// The whole exchange: the phone registers with the account server, the
// desktop completes the code, the phone collects and opens the answer.
class PairingWithServer : public testing::AccountServerCloud {
 protected:
  void SetUp() override {
    // Must come first: it points the cloud settings at the test server before the store is set up,
    // and the account calls below go to that server.
    AccountServerCloud::SetUp();
    wexo_vault::set_path(testing::scratch_dir() / "vault.enc");
    make_verified_account();
    // One token serves both ends: phone_call sends it as the bearer and the desktop's client holds
    // it, so phone and desktop act for the same account.
    token_ = server_sign_in()["access_token"].get<std::string>();
    cloud_ = host::make_shared_lock(cloud::CloudClient{});
    cloud_->lock()->auth_token = token_;
  }

  // Sends a request as the phone. A null body means no body and no Content-Type header, which is
  // how the GET calls use it.
  testing::HttpReply phone_call(const std::string& method, const std::string& target, const json& body = nullptr) {
    testing::HttpCall call{.method = method, .target = target, .headers = {{"Authorization", "Bearer " + token_}}};
    if (!body.is_null()) {
      call.headers["Content-Type"] = "application/json";
      call.body = body.dump();
    }
    return server.send(call);
  }

  std::string token_;
  CloudState cloud_;
};

TEST_F(PairingWithServer, ACodeCompletesAndThePhoneOpensTheCredentials) {
  testing::store_bank_credentials(testing::kBankIdentity, "app_server_pair");
  ASSERT_TRUE(teller::save_enrollments(
                  json::array({testing::stored_enrollment("enr_9", "tok_9", json::array({account("a9")}))}))
                  .ok());
  testing::TestPhone phone;
  const testing::HttpReply registered =
      phone_call("POST", "/pair/register", {{"mobile_pubkey", phone.public_key_b64()}});
  ASSERT_EQ(registered.status, 200) << registered.body;
  const std::string code = json::parse(registered.body)["code"];
  ASSERT_EQ(code.size(), 6u);
  // Asking before the desktop has answered gives "waiting" and does not use the code up; the
  // exchange below still succeeds with it.
  EXPECT_EQ(json::parse(phone_call("GET", "/pair/result?code=" + code).body), (json{{"status", "waiting"}}));

  // Spaces around the code are dropped before the check for six digits; spaces inside it are not,
  // as the next test shows.
  Result<json> paired = pair_complete_exchange(cloud_, " " + code + " ");
  ASSERT_TRUE(paired.ok()) << paired.error();
  EXPECT_EQ(*paired,
            (json{{"message", "Pairing complete \u2014 credentials securely transferred to mobile"}, {"ok", true}}));

  const json result = json::parse(phone_call("GET", "/pair/result?code=" + code).body);
  ASSERT_EQ(result["status"], "complete") << result.dump();
  auto plain = phone.open(result["desktop_pubkey"], result["encrypted_blob"]);
  ASSERT_TRUE(plain.ok()) << plain.error();
  const ordered_json payload = ordered_json::parse(*plain);
  EXPECT_EQ(payload["app_id"], "app_server_pair");
  EXPECT_EQ(payload["enrollments"][0]["access_token"], "tok_9");
  EXPECT_EQ(phone_call("GET", "/pair/result?code=" + code).status, 404) << "the answer is collected once";

  // A completed code cannot be completed again. Only the start of the message is compared, because
  // the server's JSON reply follows the status in it.
  Result<json> again = pair_complete_exchange(cloud_, code);
  ASSERT_FALSE(again.ok());
  EXPECT_TRUE(again.error().starts_with("Pairing code not found or expired (HTTP 404 Not Found): {")) << again.error();
}

TEST_F(PairingWithServer, TheCodeIsCheckedFirstThenTheSession) {
  // Without a token, each bad code still gets the message about the code, and the login message
  // appears only for a well-formed one. That proves the order of the two checks.
  const CloudState signed_out = host::make_shared_lock(cloud::CloudClient{});
  // Too short, too long, a space inside, a letter, and 18 bytes of which none is an ASCII digit.
  for (const std::string code : {"12345", "1234567", "12 456", "12a456",
                                 "\xef\xbc\x91\xef\xbc\x92\xef\xbc\x93\xef\xbc\x94\xef\xbc\x95\xef\xbc\x96"}) {
    EXPECT_EQ(pair_complete_exchange(signed_out, code).error(), "Invalid pairing code \u2014 must be exactly 6 digits")
        << code;
  }
  EXPECT_EQ(pair_complete_exchange(signed_out, "123456").error(), "Not logged in \u2014 please log in first");
}

class PairingScripted : public testing::ScriptedCloud {
 protected:
  void SetUp() override {
    ScriptedCloud::SetUp();
    wexo_vault::set_path(testing::scratch_dir() / "vault.enc");
    // Set by hand, since a scripted cloud has no sign-in; the requests are later checked for this
    // bearer.
    cloud_->lock()->auth_token = "token-p";
  }
  CloudState cloud_ = host::make_shared_lock(cloud::CloudClient{});
};

TEST_F(PairingScripted, PendingRepliesThatCannotBeUsed) {
  // A key that is present but not a string counts as missing.
  fake.script("/pair/pending", testing::json_reply(200, {{"mobile_pubkey", 42}}));
  EXPECT_EQ(pair_complete_exchange(cloud_, "123456").error(), "Missing mobile_pubkey in pairing response");
  fake.script("/pair/pending", {.status = 404, .body = "gone"});
  EXPECT_EQ(pair_complete_exchange(cloud_, "123456").error(),
            "Pairing code not found or expired (HTTP 404 Not Found): gone");
  // Replies are scripted by the bare path, but requests_to compares the whole target, so the query
  // with the code belongs here.
  const auto requests = requests_to("/pair/pending?code=123456");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer token-p");
}

TEST_F(PairingScripted, AnUndecryptableTokenFailsAfterTheLookupAndBeforeThePost) {
  testing::store_bank_credentials(testing::kBankIdentity);
  json broken = testing::stored_enrollment("enr_2", "tok", json::array({account("acc_2")}));
  broken["access_token_encrypted"] = base64::encode(std::string(40, 'x'));
  ASSERT_TRUE(
      teller::save_enrollments(json::array({testing::stored_enrollment("enr_1", "t", json::array()), broken})).ok());
  testing::TestPhone phone;
  fake.script("/pair/pending", testing::json_reply(200, {{"mobile_pubkey", phone.public_key_b64()}}));
  // The lookup gets a usable key, so the exchange reaches the sealing and fails there. With
  // nothing posted, the phone is never handed a payload that lacks an enrollment.
  Result<json> paired = pair_complete_exchange(cloud_, "654321");
  ASSERT_FALSE(paired.ok());
  EXPECT_EQ(paired.error(),
            "Pairing encryption failed: Failed to decrypt access tokens for 1 enrollment(s): Chase (enr_2). Reconnect "
            "these institutions on desktop, then retry pairing.");
  EXPECT_TRUE(requests_to("/pair/complete").empty());
}

TEST_F(PairingScripted, ARefusedPostIsAFailure) {
  testing::store_bank_credentials(testing::kBankIdentity);
  testing::TestPhone phone;
  fake.script("/pair/pending", testing::json_reply(200, {{"mobile_pubkey", phone.public_key_b64()}}));
  fake.script("/pair/complete", {.status = 500, .body = "full"});
  EXPECT_EQ(pair_complete_exchange(cloud_, "111111").error(),
            "Failed to complete pairing (HTTP 500 Internal Server Error): full");
  const auto posted = requests_to("/pair/complete");
  // A 500 is not retried: one post, then the failure with the status and the reply's body.
  ASSERT_EQ(posted.size(), 1u);
  // Parsed with the order kept, so that the first key is the first one sent. Plain json sorts its
  // keys and would put "code" before "desktop_pubkey" in any case.
  const ordered_json body = ordered_json::parse(posted[0].body);
  EXPECT_EQ(body.begin().key(), "code");
  EXPECT_EQ(body["code"], "111111");
  auto plain = phone.open(body["desktop_pubkey"], body["encrypted_blob"]);
  EXPECT_TRUE(plain.ok()) << (plain.ok() ? "" : plain.error());
}

}  // namespace
}  // namespace wexo::pairing
