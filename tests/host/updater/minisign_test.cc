// Minisign keys and signatures: reading both files and every check of the
// verification, against a key pair made by the test.
#include "host/updater/minisign.h"

#include <gtest/gtest.h>

#include "common/base64.h"
#include "host/app_context.h"
#include "support/minisign_signer.h"

namespace wexo::host::updater {
namespace {

using testing::MinisignAlgorithm;
using testing::MinisignSigner;

// The break after \x7f keeps the E of ELF from being read as one more hex digit.
constexpr std::string_view kFile = "\x7f" "ELF the new wexo-shell, version 1.4.0";

// Chains the three steps and returns the first error. The signature is parsed before the key, so a
// case about a malformed key needs a well-formed signature to get that far.
Status verify(std::string_view file, const std::string& signature_base64, const std::string& key_base64) {
  Result<MinisignSignature> signature = parse_signature(signature_base64);
  if (!signature) return std::move(signature).take_error();
  Result<MinisignPublicKey> key = parse_public_key(key_base64);
  if (!key) return std::move(key).take_error();
  return verify_signature(file, *signature, *key);
}

// Reads the key from the application's own configuration, so a damaged key fails here and not at
// the first update.
TEST(Minisign, ReadsTheCompiledInPublicKey) {
  const auto context = build_application_context();
  ASSERT_TRUE(context.ok()) << context.error();
  const Result<MinisignPublicKey> key = parse_public_key(context->config.updater.pubkey);
  ASSERT_TRUE(key.ok()) << key.error();
  // The id that the key file's comment names.
  EXPECT_EQ(key_id_text(key->key_id), "88620A5947A48FFB");
}

// In minisign a plain signature covers the file's bytes, a prehashed one their BLAKE2b hash, so
// the verifier has to choose its input by the signature's algorithm bytes.
TEST(Minisign, BothAlgorithmsVerify) {
  const MinisignSigner signer;
  for (const MinisignAlgorithm algorithm : {MinisignAlgorithm::Plain, MinisignAlgorithm::Prehashed}) {
    const Status verified = verify(kFile, signer.signature_base64(kFile, algorithm), signer.public_key_base64());
    EXPECT_TRUE(verified.ok()) << static_cast<int>(algorithm) << ": " << verified.error();
  }
}

TEST(Minisign, LineEndingsWithCarriageReturnsAreRead) {
  const MinisignSigner signer;
  std::string file = signer.signature_file(kFile);
  // Puts a carriage return before each newline. The insertion moves the newline to at + 1, so the
  // search goes on from at + 2; starting at at + 1 would find the same newline again and never
  // end. The trusted comment is itself signed, so verification holds only if the carriage return
  // is not counted as part of it.
  for (std::size_t at = file.find('\n'); at != std::string::npos; at = file.find('\n', at + 2)) file.insert(at, "\r");
  EXPECT_TRUE(verify(kFile, base64::encode(file), signer.public_key_base64()).ok());
}

// Owns its strings, because most of the inputs are built at run time from freshly made signatures.
struct RefusedCase {
  const char* name;
  std::string file;
  std::string signature;
  std::string key;
  std::string error;
};

// Each case changes one of the three inputs and leaves the other two valid, so the message shows
// which check refused it.
TEST(Minisign, RefusesEveryFileThatTheKeyDidNotSign) {
  const MinisignSigner signer;
  const MinisignSigner other;
  const std::string key = signer.public_key_base64();
  const std::string good = signer.signature_file(kFile);

  // The trusted comment changed after signing: the file signature still
  // holds, the global one does not.
  std::string comment_changed = good;
  // Both texts have 15 characters, so the line keeps its length.
  comment_changed.replace(comment_changed.find("file:wexo-shell"), 15, "file:wexo-evil!");
  // The algorithm bytes of the signature line replaced.
  // The signature file `file` with the raw bytes of its signature line
  // (algorithm, key id, signature) changed by `change`.
  const auto with_signature_line = [](std::string file, auto change) {
    // The signature line is the second of the four, between the first and the second newline. The
    // comments and the global signature around it stay as they were.
    const std::size_t start = file.find('\n') + 1;
    const std::size_t end = file.find('\n', start);
    std::string raw = *base64::decode(file.substr(start, end - start));
    change(raw);
    return file.replace(start, end - start, base64::encode(raw));
  };
  // Bytes 0 and 1 name the algorithm. Changing only the second gives a pair that matches neither
  // known one, while key id and signature stay intact.
  const std::string unknown_algorithm = with_signature_line(good, [](std::string& raw) { raw[1] = 'x'; });
  // Made with another key but claiming the configured key's id.
  const std::string borrowed_id = with_signature_line(other.signature_file(kFile), [&](std::string& raw) {
    const std::size_t start = good.find('\n') + 1;
    // Copies the eight id bytes, which follow the two algorithm bytes, from the good signature.
    // The id comparison then passes and the signature check itself has to refuse; with its own id,
    // the file would already be turned away as signed with another key.
    raw.replace(2, 8, base64::decode(good.substr(start, good.find('\n', start) - start))->substr(2, 8));
  });
  std::string truncated_file(kFile.substr(0, kFile.size() - 1));
  std::string tampered_file(kFile);
  // Changes one bit at the same length, where the truncated file keeps its bytes but loses the
  // last one.
  tampered_file[5] ^= 1;

  const RefusedCase cases[] = {
      {"tampered file", tampered_file, base64::encode(good), key, "the update's signature does not verify"},
      {"truncated file", truncated_file, base64::encode(good), key, "the update's signature does not verify"},
      {"plain signature, tampered file", tampered_file, signer.signature_base64(kFile, MinisignAlgorithm::Plain), key,
       "the update's signature does not verify"},
      {"tampered trusted comment", std::string(kFile), base64::encode(comment_changed), key,
       "the update signature's trusted comment does not verify"},
      {"another key", std::string(kFile), other.signature_base64(kFile), key, "the update is signed with key "},
      {"another key under the configured id", std::string(kFile), base64::encode(borrowed_id), key,
       "the update's signature does not verify"},
      {"unsigned", std::string(kFile), "", key, "the update is not signed"},
      {"signature not Base64", std::string(kFile), "%%%", key, "invalid update signature: not Base64: "},
      {"signature of two lines", std::string(kFile), base64::encode("untrusted comment: x\nRWQ=\n"), key,
       "invalid update signature: not the four lines of a minisign signature file"},
      {"unknown algorithm", std::string(kFile), base64::encode(unknown_algorithm), key,
       "invalid update signature: unknown signature algorithm"},
      {"key not Base64", std::string(kFile), base64::encode(good), "not a key",
       "invalid update public key: not Base64: "},
      {"key of one line", std::string(kFile), base64::encode(good), base64::encode("RWQ=\n"),
       "invalid update public key: not a comment line and a key line"},
  };
  for (const RefusedCase& c : cases) {
    const Status verified = verify(c.file, c.signature, c.key);
    ASSERT_FALSE(verified.ok()) << c.name;
    // Compares only as much as the case gives, because some messages go on with a key id or a
    // decoding detail.
    EXPECT_EQ(verified.error().substr(0, c.error.size()), c.error) << c.name << ": " << verified.error();
  }
}

// Checks the whole message with both ids, where the table above stops before the first. The ids
// come from the parsed signature and key, since the test makes its key pairs itself.
TEST(Minisign, AnotherKeyIsNamedByItsId) {
  const MinisignSigner signer;
  const MinisignSigner other;
  const auto key = parse_public_key(signer.public_key_base64());
  const auto signed_by_other = parse_signature(other.signature_base64(kFile));
  ASSERT_TRUE(key.ok() && signed_by_other.ok());
  EXPECT_EQ(verify_signature(kFile, *signed_by_other, *key).error(),
            "the update is signed with key " + key_id_text(signed_by_other->key_id) + ", not with the configured key " +
                key_id_text(key->key_id));
}

}  // namespace
}  // namespace wexo::host::updater
