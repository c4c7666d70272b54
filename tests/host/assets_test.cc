// The compiled-in page files and how a request path finds one.
#include "host/assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace wexo::host {
namespace {

// Builds small asset tables in memory and sends requests through serve_asset, checking status,
// body and headers. This function makes the Brotli streams, FixtureTable joins them into one blob
// with an entry per path, and get builds the request. A FixtureTable has to outlive the table
// taken from it, because the entries point into its strings. When WEXO_PAGE_DIR is defined, the
// last test compares the embedded table with the files on disk.
std::string compress(const std::string& data) {
  std::string out(BrotliEncoderMaxCompressedSize(data.size()) + 16, '\0');
  std::size_t size = out.size();
  // size goes in as the room in out and comes back as the number of bytes written, which the
  // resize below relies on.
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                        reinterpret_cast<const uint8_t*>(data.data()), &size, reinterpret_cast<uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

// A small table built the way pack_assets builds the real one.
class FixtureTable {
 public:
  explicit FixtureTable(const std::map<std::string, std::string>& files) {
    for (const auto& [path, contents] : files) {
      paths_.push_back(path);
      // The marker is swapped for three raw bytes that skip the encoder, giving an entry that is
      // present but cannot be decoded.
      const std::string stream = contents == "<corrupt>" ? std::string("\x01\x02\x03", 3) : compress(contents);
      // The path stays null for now, because paths_ may move its strings while it grows. The
      // offset is the blob's size before this stream is added: the first entry starts at 0, and
      // after a 20-byte stream the next starts at 20.
      entries_.push_back(AssetEntry{nullptr, blob_.size(), stream.size()});
      blob_ += stream;
    }
    // A second pass, once paths_ has stopped growing, so that the pointers stay valid.
    for (std::size_t i = 0; i < entries_.size(); ++i) entries_[i].path = paths_[i].c_str();
  }
  AssetTable table() const { return AssetTable(entries_, blob_); }

 private:
  std::vector<std::string> paths_;  // std::map order: sorted
  std::vector<AssetEntry> entries_;
  std::string blob_;
};

const std::map<std::string, std::string> kFiles = {
    {"/broken.html", "<corrupt>"},
    {"/docs.html", "docs page"},
    {"/guide/index.html", "guide page"},
    {"/icons/github.png", "github icon"},
    {"/images/logo/wexo-icon - dark.png", "dark logo"},
    {"/index.html", "<!doctype html>shell"},
    {"/main-ABC.js", "console.log(1)"},
};

// An empty accept_encoding sends no such header at all. 11 is how Beast writes HTTP/1.1.
HttpRequest get(std::string target, std::string accept_encoding = "") {
  HttpRequest request(http::verb::get, target, 11);
  if (!accept_encoding.empty()) request.set(http::field::accept_encoding, accept_encoding);
  return request;
}

TEST(Assets, RequestPathsResolveInTheirFallbackOrder) {
  const FixtureTable fixture(kFiles);
  const AssetTable table = fixture.table();
  struct Case {
    const char* target;
    const char* body;
    const char* type;
  };
  // The order is the exact file, the path with .html added or the index.html of a folder, and last
  // the shell. Percent escapes are decoded before the lookup, and a query such as ?v=1 plays no
  // part in it.
  const Case cases[] = {
      {"/", "<!doctype html>shell", "text/html; charset=utf-8"},
      {"", "<!doctype html>shell", "text/html; charset=utf-8"},
      {"/wexo-dashboard", "<!doctype html>shell", "text/html; charset=utf-8"},
      {"/api/health", "<!doctype html>shell", "text/html; charset=utf-8"},
      {"/icons/github", "<!doctype html>shell", "text/html; charset=utf-8"},  // no ".html" twin
      {"/icons/github.png", "github icon", "image/png"},
      {"/images/logo/wexo-icon%20-%20dark.png", "dark logo", "image/png"},
      {"/docs", "docs page", "text/html; charset=utf-8"},
      {"/guide/", "guide page", "text/html; charset=utf-8"},
      {"/guide", "guide page", "text/html; charset=utf-8"},
      {"/main-ABC.js?v=1", "console.log(1)", "text/javascript; charset=utf-8"},
      {"/%ff%fe", "<!doctype html>shell", "text/html; charset=utf-8"},
      {"/broken", "<!doctype html>shell", "text/html; charset=utf-8"},  // undecodable stream counts as missing
  };
  for (const Case& c : cases) {
    const HttpResponse response = serve_asset(table, get(c.target));
    // Paths that match nothing also answer 200, because the shell is served as an ordinary page.
    EXPECT_EQ(response.result(), http::status::ok) << c.target;
    EXPECT_EQ(response.body(), c.body) << c.target;
    EXPECT_EQ(response[http::field::content_type], c.type) << c.target;
  }
}

TEST(Assets, BrotliIsSentAsStoredToClientsThatAcceptIt) {
  const FixtureTable fixture(kFiles);
  const AssetTable table = fixture.table();
  const HttpResponse br = serve_asset(table, get("/main-ABC.js", "gzip, deflate, br"));
  EXPECT_EQ(br[http::field::content_encoding], "br");
  EXPECT_EQ(br.body(), std::string(*table.stored("/main-ABC.js")));
  EXPECT_EQ(brotli_decompress(br.body()), "console.log(1)");

  // q=0 means that the client refuses the encoding, so finding br in the header is not enough to
  // send it.
  for (const char* encoding : {"gzip", "br;q=0", "identity"}) {
    const HttpResponse plain = serve_asset(table, get("/main-ABC.js", encoding));
    EXPECT_EQ(plain[http::field::content_encoding], "") << encoding;
    EXPECT_EQ(plain.body(), "console.log(1)") << encoding;
  }
}

TEST(Assets, NotFoundOnlyWhenThePageShellItselfIsMissing) {
  const FixtureTable fixture(std::map<std::string, std::string>{{"/a.js", "a"}});
  // The table has no /index.html, so there is nothing left to fall back on.
  EXPECT_EQ(serve_asset(fixture.table(), get("/b.js")).result(), http::status::not_found);
}

TEST(Assets, ContentTypesByExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a.css", "text/css; charset=utf-8"}, {"/a.json", "application/json"}, {"/a.svg", "image/svg+xml"},
      {"/a.webp", "image/webp"},             {"/a.jpeg", "image/jpeg"},       {"/a.jpg", "image/jpeg"},
      {"/a.gif", "image/gif"},               {"/a.ico", "image/x-icon"},      {"/a.woff2", "font/woff2"},
      {"/a.bin", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

#ifdef WEXO_PAGE_DIR
TEST(EmbeddedAssets, EveryBuiltFileIsServedByteIdentical) {
  namespace fs = std::filesystem;
  const AssetTable& table = AssetTable::embedded();
  ASSERT_GT(table.size(), 0u);
  std::size_t files = 0;
  std::map<std::string, std::string_view> stream_of_contents;
  for (const auto& entry : fs::recursive_directory_iterator(WEXO_PAGE_DIR)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    // Table paths start with a slash and use forward slashes, so the path on disk is put into that
    // form first.
    const std::string path = "/" + fs::relative(entry.path(), WEXO_PAGE_DIR).generic_string();
    const HttpResponse response = serve_asset(table, get(path));
    EXPECT_EQ(response.body(), contents.str()) << path;
    EXPECT_EQ(response[http::field::content_type], content_type_for(path)) << path;
    // Identical files share one stored stream.
    const auto stored = table.stored(path);
    ASSERT_TRUE(stored.has_value()) << path;
    // emplace leaves an existing entry alone, so for repeated contents it still holds the first
    // stream seen. Comparing data pointers shows shared storage, where comparing bytes would also
    // accept a second copy.
    auto [it, added] = stream_of_contents.emplace(contents.str(), *stored);
    if (!added) {
      EXPECT_EQ(it->second.data(), stored->data()) << path;
    }
    ++files;
  }
  // The loop finds each file on disk in the table; equal counts also rule out entries that have no
  // file.
  EXPECT_EQ(files, table.size());
}
#else
TEST(EmbeddedAssets, EveryBuiltFileIsServedByteIdentical) {
  GTEST_SKIP() << "built without the page (WEXO_WITH_PAGE=OFF)";
}
#endif

}  // namespace
}  // namespace wexo::host
