// --cloud URL: this run's default for both cloud addresses, below settings.json.
#include "main/cloud_option.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "config/settings.h"
#include "support/shell_process.h"
#include "vault/scratch.h"

namespace wexo {
namespace {

namespace fs = std::filesystem;

// Checks the --cloud option at three levels: reading it from an argument list, putting its address
// into the default settings, and its effect on the real program. The precedence under test is
// settings file over option over built-in default. Settings already read in this process can no
// longer be redirected, so the end-to-end cases start a new program, each in a HOME of its own,
// and judge it by its output.
TEST(CloudOption, ReadsTheAddressAfterTheOption) {
  struct Case {
    // The whole command line, with the program's name first.
    std::vector<std::string> arguments;
    // With an empty error, nullopt means the option is absent, which is a success and not a
    // failure.
    std::optional<std::string> address;  // when it is read
    std::string error;                   // when it fails
  };
  const Case cases[] = {
      {{"wexo-shell"}, std::nullopt, ""},
      {{"wexo-shell", "--headless"}, std::nullopt, ""},
      {{"wexo-shell", "--cloud", "http://127.0.0.1:17400"}, "http://127.0.0.1:17400", ""},
      {{"wexo-shell", "--headless", "--cloud", "https://cloud.example"}, "https://cloud.example", ""},
      {{"wexo-shell", "--cloud"}, std::nullopt, "--cloud needs the account server's address"},
      {{"wexo-shell", "--cloud", "--headless"}, std::nullopt,
       "--cloud needs an http:// or https:// address, not \"--headless\""},
      {{"wexo-shell", "--cloud", "ftp://127.0.0.1"}, std::nullopt,
       "--cloud needs an http:// or https:// address, not \"ftp://127.0.0.1\""},
      {{"wexo-shell", "--cloud", "http://"}, std::nullopt, "--cloud needs an http:// or https:// address, not \"http://\""},
      {{"wexo-shell", "--cloud", "http://a", "--cloud", "http://b"}, std::nullopt, "--cloud is given twice"},
      // The program's own name is not an option.
      {{"--cloud", "http://a"}, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const auto read = cloud_option(c.arguments);
    // The rows have no names, so the argument list identifies a failing one.
    const std::string shown = ::testing::PrintToString(c.arguments);
    if (!c.error.empty()) {
      ASSERT_FALSE(read.ok()) << shown;
      EXPECT_EQ(read.error(), c.error) << shown;
      continue;
    }
    // Stops the test before *read is reached on a failed result.
    ASSERT_TRUE(read.ok()) << shown << ": " << read.error();
    EXPECT_EQ(*read, c.address) << shown;
  }
}

TEST(CloudOption, ReplacesBothCloudDefaultsAndTheFileStillWins) {
  // bank.port is there to show that settings other than the two cloud addresses pass through
  // unchanged.
  const json defaults = {{"cloud.auth_base_url", "https://auth.default"},
                         {"cloud.api_base_url", "https://api.default"},
                         {"bank.port", 443}};
  const json replaced = config::with_cloud_base_url(defaults, "http://127.0.0.1:17400");
  EXPECT_EQ(replaced, (json{{"cloud.auth_base_url", "http://127.0.0.1:17400"},
                            {"cloud.api_base_url", "http://127.0.0.1:17400"},
                            {"bank.port", 443}}));
  // The file names only one of the two addresses, so the other must keep the option's value: the
  // merge works key by key.
  const json merged = config::merge_settings(replaced, {{"cloud.auth_base_url", "https://auth.other"}});
  EXPECT_EQ(merged["cloud.auth_base_url"], "https://auth.other");
  EXPECT_EQ(merged["cloud.api_base_url"], "http://127.0.0.1:17400");
}

TEST(CloudOption, CannotChangeTheCloudOnceTheSettingsAreRead) {
  // Has to come first: this read is what makes the later change too late.
  config::read_settings();
  const std::string before = config::setting_text("cloud.auth_base_url");
  const Status late = config::use_cloud_base_url("http://127.0.0.1:1");
  EXPECT_FALSE(late.ok());
  // A refused call must also leave the value in effect as it was.
  EXPECT_EQ(config::setting_text("cloud.auth_base_url"), before);
}

// The program started with --cloud, in a HOME of its own: the line it logs
// names the addresses in effect.
struct CloudHome {
  // Declared before err, because members are initialised in declaration order and err is built
  // from home.
  fs::path home = testing::scratch_dir();
  fs::path err = home / "stderr.txt";

  // Runs the program once and returns the log line from its marker up to the newline, or an empty
  // string if it was not logged.
  std::string addresses_logged(const std::vector<std::string>& arguments) const {
    // TMPDIR points here, so the directory is made before the program starts.
    fs::create_directories(home / "tmp");
    testing::RunningShell shell =
        testing::start_shell(arguments, {"HOME=" + home.string(), "TMPDIR=" + (home / "tmp").string()}, err);
    EXPECT_NE(shell.port, 0);
    // Stopping before the file is read means that the log is complete.
    EXPECT_EQ(testing::stop_shell(shell), 0);
    const std::string text = testing::read_bytes(err);
    const std::size_t at = text.find("[Settings] cloud.auth_base_url is ");
    if (at == std::string::npos) return "";
    // Without a closing newline, find gives npos and the count is huge; substr then cuts it to the
    // end of the text.
    return text.substr(at, text.find('\n', at) - at);
  }
};

TEST(CloudOption, TheProgramUsesTheAddressUnlessSettingsJsonNamesAnother) {
  const CloudHome plain;
  EXPECT_EQ(plain.addresses_logged({"--headless", "--cloud", "http://127.0.0.1:17400"}),
            "[Settings] cloud.auth_base_url is http://127.0.0.1:17400, cloud.api_base_url is http://127.0.0.1:17400");

  const CloudHome overridden;
  fs::create_directories(overridden.home / ".wexo");
  // Names the API address only, so the expected line mixes both sources: the option's auth address
  // and the file's API address.
  testing::write_bytes(overridden.home / ".wexo" / "settings.json", R"({"cloud.api_base_url": "https://api.other"})");
  EXPECT_EQ(overridden.addresses_logged({"--headless", "--cloud", "http://127.0.0.1:17400"}),
            "[Settings] cloud.auth_base_url is http://127.0.0.1:17400, cloud.api_base_url is https://api.other");

  // Without the option nothing is logged and the defaults stay.
  const CloudHome without;
  EXPECT_EQ(without.addresses_logged({"--headless"}), "");
}

TEST(CloudOption, TheProgramRefusesAnOptionWithoutAnAddress) {
  const fs::path home = testing::scratch_dir();
  const std::string command =
      "HOME='" + home.string() + "' '" WEXO_SHELL_PATH "' --headless --cloud 2>&1; echo \"exit $?\"";
  FILE* run = popen(command.c_str(), "r");
  ASSERT_NE(run, nullptr);
  std::string output;
  // fgets takes at most 255 characters at a time; longer lines arrive in pieces and are joined by
  // the append.
  char buffer[256];
  while (fgets(buffer, sizeof buffer, run)) output += buffer;
  pclose(run);
  EXPECT_EQ(output, "wexo-shell: --cloud needs the account server's address\nexit 2\n");
  EXPECT_FALSE(fs::exists(home / ".wexo")) << "nothing is created before the command line is read";
}

}  // namespace
}  // namespace wexo
