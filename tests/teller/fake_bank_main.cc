// The fake bank as a process of its own, for the browser tests: run with the
// test's HOME, it writes settings.json (the bank and the connect script's
// origin from argv[1]) and teller.zip into that HOME, scripts one enrollment
// with one account, its balances and three transactions, prints {"origin",
// "zip"} as one line and serves until its standard input closes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "support/fake_bank.h"

namespace {
constexpr int kBalanceReplies = 100;
}  // namespace

int main(int argc, char** argv) {
  using namespace wexo;
  using namespace wexo::testing;
  if (argc != 2) {
    std::fprintf(stderr, "usage: fake_bank_tool CONNECT_SCRIPT_ORIGIN\n");
    return 2;
  }
  FakeBank bank(json{{"bank.connect_script_origin", argv[1]}});
  const json accounts = json::array({bank_account("acc_browser", "Browser Bank")});
  bank.script_accounts(accounts);
  bank.script_transaction_pages("acc_browser", bank_transactions("br", 3));
  // One reply per balance request: enough for every dashboard load of a test file.
  for (int n = 0; n < kBalanceReplies; ++n) {
    bank.server().script("/accounts/acc_browser/balances", {.body = R"({"available":"1523.45","ledger":"1600.00"})"});
  }
  const std::filesystem::path zip = std::filesystem::path(std::getenv("HOME")) / "teller.zip";
  write_zip(zip, {{"cert.pem", bank.client_identity().certificate_pem},
                  {"private_key.pem", bank.client_identity().private_key_pem}});
  std::cout << json{{"origin", bank.origin()}, {"zip", zip.string()}}.dump() << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
  }
  return 0;
}
