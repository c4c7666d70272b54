// Dialogs, the paths they grant, and reading only granted files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/http_server.h"
#include "host/routes.h"
#include "host/serve.h"
#include "host/uploads.h"
#include "support/http_client.h"
#include "support/test_app.h"

namespace wexo {
namespace {

namespace fs = std::filesystem;
using testing::invoke_and_wait;

// Follows a file from a dialog or an upload to the point where the page may read it. The dialog
// tests use a fake native window or none, and check what each answer grants; the next ones check
// how file names are cleaned and shortened; the last group uploads through a running HTTP server.
// Test files go under the folder that this function reads from HOME, so the variable must be set
// and the folder writable.
fs::path home() { return fs::path(std::getenv("HOME")); }

fs::path write_file(const std::string& name, const std::string& contents) {
  const fs::path path = home() / name;
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // anything reads the file.
  std::ofstream(path, std::ios::binary) << contents;
  return path;
}

TEST(Dialogs, NativeOpenGrantsReadingExactlyTheChosenFiles) {
  const fs::path chosen = write_file("statement.csv", "date,amount\n2026-01-02,-5.00\n");
  const fs::path other = write_file("other.csv", "secret");
  host::NativeWindow window;
  window.set_title = [](const std::string&) {};
  // Plays the person at the dialog: it checks that the title and filter arrived from the page's
  // JSON, then answers with one path.
  window.open_dialog = [&](const host::FileDialogOptions& options) {
    EXPECT_EQ(options.title, "Import");
    EXPECT_EQ(options.filters.at(0).extensions, std::vector<std::string>{"csv"});
    return std::vector<std::string>{chosen.string()};
  };
  auto app = testing::make_test_app({.window = window});

  const auto opened = invoke_and_wait(
      app, "plugin:dialog|open",
      {{"options", {{"title", "Import"}, {"filters", {{{"name", "CSV"}, {"extensions", {"csv"}}}}}}}});
  ASSERT_TRUE(opened.ok) << opened.body.dump();
  // A single choice is answered as plain text, not as a list of one.
  EXPECT_EQ(opened.body, json(chosen.string()));

  const auto bytes = invoke_and_wait(app, "plugin:fs|read_file", {{"path", chosen.string()}});
  ASSERT_TRUE(bytes.ok) << bytes.body.dump();
  std::string text;
  // read_file answers with a list of byte numbers, so the text is rebuilt one byte at a time.
  for (const auto& b : bytes.body) text += static_cast<char>(b.get<int>());
  EXPECT_EQ(text, "date,amount\n2026-01-02,-5.00\n");

  // The second path goes through x/.. to reach other.csv, so another spelling gains nothing for a
  // file that was not chosen.
  for (const std::string& path : {other.string(), (home() / "x" / ".." / "other.csv").string(), std::string("/etc/passwd")}) {
    const auto refused = invoke_and_wait(app, "plugin:fs|read_file", {{"path", path}});
    EXPECT_FALSE(refused.ok) << path;
    EXPECT_NE(refused.error().find("not allowed"), std::string::npos) << refused.error();
  }
  // The same file under another spelling of its path is still the chosen one.
  EXPECT_TRUE(invoke_and_wait(app, "plugin:fs|exists", {{"path", (home() / "." / "statement.csv").string()}}).ok);
  testing::stop_test_app(app);
}

TEST(Dialogs, CancelledAndMultipleOpens) {
  // The fake dialog holds this by reference, so changing it changes the next answer. Empty, as at
  // first, means that the dialog was cancelled.
  std::vector<std::string> answer;
  host::NativeWindow window;
  window.set_title = [](const std::string&) {};
  window.open_dialog = [&](const host::FileDialogOptions&) { return answer; };
  auto app = testing::make_test_app({.window = window});
  EXPECT_TRUE(invoke_and_wait(app, "plugin:dialog|open").body.is_null());
  answer = {"/tmp/a.csv", "/tmp/b.csv"};
  EXPECT_EQ(invoke_and_wait(app, "plugin:dialog|open", {{"options", {{"multiple", true}}}}).body,
            json({"/tmp/a.csv", "/tmp/b.csv"}));
  // Checks the second path, because a grant for the first file alone would not be enough.
  EXPECT_TRUE(app.dialog_grants().may_read("/tmp/b.csv"));
  testing::stop_test_app(app);
}

TEST(Dialogs, BrowserSaveAnswersAFreshPathInDownloads) {
  auto app = testing::make_test_app();
  const auto first = invoke_and_wait(app, "plugin:dialog|save", {{"options", {{"defaultPath", "report.csv"}}}});
  ASSERT_TRUE(first.ok) << first.body.dump();
  // No window is set, so save picks the path without asking: Downloads under the home folder plus
  // the suggested name.
  EXPECT_EQ(first.body, json((home() / "Downloads" / "report.csv").string()));
  EXPECT_TRUE(app.dialog_grants().may_write(first.body.get<std::string>()));
  // Saving grants writing only; the page cannot use the same path to read.
  EXPECT_FALSE(app.dialog_grants().may_read(first.body.get<std::string>()));

  // Takes the name, so the next call has to number it. The folder /x in that request is dropped
  // and report.csv becomes report (1).csv.
  std::ofstream(first.body.get<std::string>()) << "taken";
  const auto second = invoke_and_wait(app, "plugin:dialog|save", {{"options", {{"defaultPath", "/x/report.csv"}}}});
  EXPECT_EQ(second.body, json((home() / "Downloads" / "report (1).csv").string()));

  // Without a window the page shows open and message dialogs itself.
  EXPECT_FALSE(invoke_and_wait(app, "plugin:dialog|open").ok);
  EXPECT_FALSE(invoke_and_wait(app, "plugin:dialog|message", {{"message", "hi"}}).ok);
  testing::stop_test_app(app);
}

TEST(Uploads, FileNamesCannotLeaveTheStagingFolder) {
  // Both kinds of slash end a folder name, a leading dot and a line break are removed, and a name
  // with nothing left becomes "file". The byte e9 does not form UTF-8 here, so it turns into the
  // replacement character, ef bf bd.
  const std::pair<const char*, const char*> cases[] = {
      {"statement.csv", "statement.csv"}, {"../../etc/passwd", "passwd"}, {"C:\\Users\\me\\bank.zip", "bank.zip"},
      {".bashrc", "bashrc"},              {"..", "file"},                 {"", "file"},
      {"a\nb.csv", "ab.csv"},                {"caf\xe9.csv", "caf\xef\xbf\xbd.csv"},
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(host::safe_file_name(name), safe) << name;
}

// Names over the 255 bytes a file system takes are shortened between
// characters, also once " (1)" is added; the extension stays when it can.
TEST(Uploads, LongNamesAreShortenedToFitAndNeverThrow) {
  const fs::path dir = home() / "long-names";
  fs::create_directories(dir);
  const std::string cjk = "\xe6\x98\x8e";  // one CJK character, three bytes
  std::string eighty_five_cjk;
  for (int i = 0; i < 85; ++i) eighty_five_cjk += cjk;
  std::string ninety_cjk;
  for (int i = 0; i < 90; ++i) ninety_cjk += cjk;
  struct Case {
    const char* name;
    std::string suggested;
    std::string first;   // the name when free
    std::string second;  // the name when that one is taken
  };
  // The suffix " (1)" and ".csv" take 4 bytes each, so 251 + 4 = 255 becomes 247 + 4 + 4 = 255. A
  // CJK character takes three bytes: of the 251 before ".csv", 83 characters fill 249, and of 247,
  // 82 fill 246. An extension too long to keep is cut like the rest of the name, with the suffix
  // at the very end.
  const Case cases[] = {
      {"255 bytes exactly", std::string(251, 'a') + ".csv", std::string(251, 'a') + ".csv",
       std::string(247, 'a') + " (1).csv"},
      {"300 bytes", std::string(296, 'b') + ".csv", std::string(251, 'b') + ".csv", std::string(247, 'b') + " (1).csv"},
      {"85 CJK characters and an extension", eighty_five_cjk + ".csv", ninety_cjk.substr(0, 249) + ".csv",
       ninety_cjk.substr(0, 246) + " (1).csv"},
      {"90 CJK characters, no extension", ninety_cjk, ninety_cjk.substr(0, 255), ninety_cjk.substr(0, 249) + " (1)"},
      {"an extension too long to keep", "a." + std::string(300, 'x'), "a." + std::string(253, 'x'),
       "a." + std::string(249, 'x') + " (1)"},
  };
  for (const Case& c : cases) {
    fs::path first;
    ASSERT_NO_THROW(first = host::unique_path_in(dir, c.suggested)) << c.name;
    EXPECT_EQ(first.filename().string(), c.first) << c.name;
    EXPECT_LE(first.filename().string().size(), 255u) << c.name;
    std::ofstream(first) << "taken";
    ASSERT_TRUE(fs::exists(first)) << c.name;
    fs::path second;
    ASSERT_NO_THROW(second = host::unique_path_in(dir, c.suggested)) << c.name;
    EXPECT_EQ(second.filename().string(), c.second) << c.name;
    // unique_path_in picks a name without creating the file, so staging the same suggestion
    // straight afterwards must arrive at the same path.
    const Result<fs::path> staged = host::stage_upload(dir, c.suggested, "bytes");
    ASSERT_TRUE(staged.ok()) << c.name << ": " << staged.error();
    EXPECT_EQ(*staged, second) << c.name;
  }
}

class UploadTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The port is known only after bind, and the requests are addressed to it.
    port_ = *server_.bind();
    server_.start();
  }
  void TearDown() override {
    // The server stops first, because its hooks work on the app.
    server_.stop();
    testing::stop_test_app(app_);
  }
  std::map<std::string, std::string> auth(std::string type) const {
    return {{"Authorization", "Bearer t0ken"}, {"Content-Type", std::move(type)}};
  }

  host::AppHandle app_ = testing::make_test_app();
  // Declared after app_, whose io and hooks it is built from. Members are destroyed in reverse
  // order, so the server goes before the app does.
  host::HttpServer server_{app_.runtime().io(), "t0ken", host::hooks_for(app_, host::builtin_page)};
  unsigned short port_ = 0;
};

TEST_F(UploadTransportTest, AnUploadedFileBecomesReadableByItsPath) {
  auto headers = auth("application/octet-stream");
  headers["X-Wexo-File-Name"] = "my%20bank.zip";
  // The length is given because the bytes hold a zero, where a C string would end.
  const std::string bytes("PK\x03\x04\x00\xff", 6);
  const auto reply = testing::http_send(port_, {.method = "POST", .target = "/__ipc/upload", .headers = headers, .body = bytes});
  ASSERT_EQ(reply.status, 200) << reply.body;
  const fs::path path = json::parse(reply.body).at("path").get<std::string>();
  EXPECT_EQ(path.filename(), "my bank.zip");
  EXPECT_EQ(path.parent_path(), app_.staging_dir());
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The mask leaves the permission bits alone: the owner may read and write the staged file, and
  // nobody else may.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const auto read = invoke_and_wait(app_, "plugin:fs|read_file", {{"path", path.string()}});
  ASSERT_TRUE(read.ok) << read.body.dump();
  // The zero and the ff byte come back as 0 and 255, so nothing along the way treats the file as
  // text.
  EXPECT_EQ(read.body, json({0x50, 0x4b, 3, 4, 0, 0xff}));

  // A second upload of the same name does not replace the first.
  const auto again = testing::http_send(port_, {.method = "POST", .target = "/__ipc/upload", .headers = headers, .body = "x"});
  EXPECT_EQ(json::parse(again.body).at("path"), (app_.staging_dir() / "my bank (1).zip").string());
}

TEST_F(UploadTransportTest, AFileNameThatIsNotUtf8IsStoredUnderTheAnsweredName) {
  auto headers = auth("application/octet-stream");
  headers["X-Wexo-File-Name"] = "caf%E9%20%FF.csv";  // Latin-1 bytes, not UTF-8
  const auto reply = testing::http_send(port_, {.method = "POST", .target = "/__ipc/upload", .headers = headers, .body = "1,2"});
  ASSERT_EQ(reply.status, 200) << reply.body;
  const std::string path = json::parse(reply.body).at("path").get<std::string>();
  // Each stray byte becomes a replacement character of its own, and the space between them stays.
  EXPECT_EQ(fs::path(path).filename(), "caf\xef\xbf\xbd \xef\xbf\xbd.csv");
  // The cleaned name must also be the one on disk, or the page would hold a path that it cannot
  // open.
  EXPECT_TRUE(fs::exists(path));
  const auto read = invoke_and_wait(app_, "plugin:fs|read_file", {{"path", path}});
  ASSERT_TRUE(read.ok) << read.body.dump();
  EXPECT_EQ(read.body, json({0x31, 0x2c, 0x32}));  // "1,2"
}

TEST_F(UploadTransportTest, RawBytesAreAcceptedOnlyAsAnUpload) {
  auto headers = auth("application/octet-stream");
  headers["X-Wexo-File-Name"] = "a.csv";
  // Raw bytes belong to the upload address and are refused at invoke. A form sent to upload is
  // refused with 403 as well, while the right type without a file name gives 400.
  EXPECT_EQ(testing::http_send(port_, {.method = "POST", .target = "/__ipc/invoke", .headers = headers, .body = "{}"}).status,
            403);
  auto form = auth("multipart/form-data; boundary=x");
  form["X-Wexo-File-Name"] = "a.csv";
  EXPECT_EQ(testing::http_send(port_, {.method = "POST", .target = "/__ipc/upload", .headers = form, .body = "x"}).status,
            403);
  auto unnamed = auth("application/octet-stream");
  EXPECT_EQ(testing::http_send(port_, {.method = "POST", .target = "/__ipc/upload", .headers = unnamed, .body = "x"}).status,
            400);
}

TEST_F(UploadTransportTest, HostInfoTellsThePageWhetherDialogsAreNative) {
  const auto reply = testing::http_send(port_, {.target = "/__ipc/host", .headers = {{"Authorization", "Bearer t0ken"}}});
  EXPECT_EQ(reply.status, 200);
  // The fixture's app is made without a native window, hence false.
  EXPECT_EQ(json::parse(reply.body), (json{{"native_dialogs", false}}));
}

}  // namespace
}  // namespace wexo
