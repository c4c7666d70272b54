// The update manifest: what it holds, and each way it can be malformed.
#include "host/updater/manifest.h"

#include <gtest/gtest.h>

namespace wexo::host::updater {
namespace {

// Parsing keeps the entries of all platforms, whichever one the test runs on; picking the matching
// one is left to the caller.
TEST(UpdateManifest, ReadsVersionNotesDateAndEveryPlatform) {
  const Result<UpdateManifest> manifest = parse_manifest(R"({
    "version": "1.4.0", "notes": "Faster budgets", "pub_date": "2026-12-01T10:00:00Z",
    "platforms": {
      "linux-x86_64": {"url": "https://download.wexo.app/1.4.0/wexo-shell", "signature": "c2ln"},
      "darwin-aarch64": {"url": "https://download.wexo.app/1.4.0/Wexo.app.tar.gz", "signature": "b3RoZXI="}
    }})");
  ASSERT_TRUE(manifest.ok()) << manifest.error();
  EXPECT_EQ(manifest->version, "1.4.0");
  // The version is kept both as text and as parsed numbers, so 1.4.0 has the minor number 4.
  EXPECT_EQ(manifest->parsed_version.minor, 4u);
  EXPECT_EQ(manifest->notes, "Faster budgets");
  EXPECT_EQ(manifest->pub_date, "2026-12-01T10:00:00Z");
  ASSERT_EQ(manifest->platforms.size(), 2u);
  EXPECT_EQ(manifest->platforms.at("linux-x86_64").url, "https://download.wexo.app/1.4.0/wexo-shell");
  EXPECT_EQ(manifest->platforms.at("linux-x86_64").signature, "c2ln");
}

// Missing and null count as the same thing, but the two fields show it differently: notes becomes
// an empty text, pub_date an empty optional. The empty platforms object is accepted too; the field
// has to be present, not filled.
TEST(UpdateManifest, NotesAndDateMayBeMissingOrNull) {
  for (const char* body : {R"({"version": "1.4.0", "platforms": {}})",
                           R"({"version": "1.4.0", "notes": null, "pub_date": null, "platforms": {}})"}) {
    const Result<UpdateManifest> manifest = parse_manifest(body);
    ASSERT_TRUE(manifest.ok()) << body << ": " << manifest.error();
    EXPECT_EQ(manifest->notes, "") << body;
    EXPECT_FALSE(manifest->pub_date.has_value()) << body;
  }
}

// error leaves out the prefix "invalid update manifest: ", which the loop puts in front before it
// compares the whole message.
struct BadCase {
  const char* name;
  const char* body;
  const char* error;
};

// Each body has a single defect, so the expected message does not depend on the order in which the
// fields are checked. When adding a case, keep everything else in its body valid.
TEST(UpdateManifest, NamesWhatIsWrong) {
  // A missing field and one of the wrong type get different messages. Inside platforms the message
  // gives the full path, key included: an entry for windows-x86_64 without a signature yields
  // platforms.windows-x86_64.signature, so entries are checked even for platforms other than the
  // running one.
  const BadCase cases[] = {
      {"not JSON", "<html>", "not JSON"},
      {"a list", "[]", "not a JSON object"},
      {"no version", R"({"platforms": {}})", "version is missing"},
      {"version a number", R"({"version": 1.4, "platforms": {}})", "version is not text"},
      {"version not semantic", R"({"version": "latest", "platforms": {}})",
       "version \"latest\" is not a semantic version"},
      {"notes a list", R"({"version": "1.4.0", "notes": [], "platforms": {}})", "notes is not text"},
      {"date a number", R"({"version": "1.4.0", "pub_date": 5, "platforms": {}})", "pub_date is not text"},
      {"no platforms", R"({"version": "1.4.0"})", "platforms is missing"},
      {"platforms a list", R"({"version": "1.4.0", "platforms": []})", "platforms is not an object"},
      {"entry a text", R"({"version": "1.4.0", "platforms": {"linux-x86_64": "x"}})",
       "platforms.linux-x86_64 is not an object"},
      {"no url", R"({"version": "1.4.0", "platforms": {"linux-x86_64": {"signature": "s"}}})",
       "platforms.linux-x86_64.url is missing"},
      {"url a number", R"({"version": "1.4.0", "platforms": {"linux-x86_64": {"url": 1, "signature": "s"}}})",
       "platforms.linux-x86_64.url is not text"},
      {"no signature", R"({"version": "1.4.0", "platforms": {"windows-x86_64": {"url": "https://x"}}})",
       "platforms.windows-x86_64.signature is missing"},
  };
  for (const BadCase& c : cases) {
    const Result<UpdateManifest> manifest = parse_manifest(c.body);
    ASSERT_FALSE(manifest.ok()) << c.name;
    // Compares the complete text, so an addition to a message fails here as well.
    EXPECT_EQ(manifest.error(), std::string("invalid update manifest: ") + c.error) << c.name;
  }
}

}  // namespace
}  // namespace wexo::host::updater
