/*
 * Derives what is known of an imported account from its id alone and adds such accounts to the
 * stored ones. The import forms the id from the account cell; describe_imported_account takes it
 * apart again, and both the sign rule and the account row go through it, so they agree on which
 * accounts are credit accounts.
 */
#include "teller/imported_accounts.h"

#include <utility>

#include "common/log.h"
#include "common/text.h"
#include "teller/cache/accounts.h"

namespace wexo::teller {
namespace {

constexpr std::string_view kNamedPrefix = "import:";

// Words that make an account name a card's, matched as whole words.
constexpr std::string_view kCardWords[] = {"card", "visa", "mastercard", "amex", "discover", "credit"};

bool names_a_card(const std::string& lower_name) {
  // Comes before the word list, where "visa debit" would match "visa".
  if (contains_word(lower_name, "debit")) return false;  // a debit card spends from a bank account
  for (std::string_view word : kCardWords) {
    if (contains_word(lower_name, word)) return true;
  }
  return false;
}

}  // namespace

std::string imported_account_id(std::string_view account_name) {
  // "  Visa   Gold " gives "import:Visa Gold", so cells that differ only in their white space
  // share one account.
  const std::string name = join_words(split_words(account_name));
  if (name.empty()) return std::string(kUnnamedImportAccountId);
  return std::string(kNamedPrefix) + name;
}

ImportedAccount describe_imported_account(std::string_view account_id) {
  ImportedAccount account{std::string(account_id), kImportedAccountName, "depository", "checking"};
  // The bare "import" fails the first test, and "import:" with nothing after it the second; both
  // keep the defaults.
  if (!account_id.starts_with(kNamedPrefix) || account_id.size() == kNamedPrefix.size()) return account;
  account.name = std::string(account_id.substr(kNamedPrefix.size()));
  const std::string lower = ascii_lower(account.name);
  // The card test comes first, so "credit savings" is a credit account. "saving" is looked for as
  // a substring, so "Savings" matches it as well.
  if (names_a_card(lower)) {
    account.type = "credit";
    account.subtype = "credit_card";
  } else if (lower.find("saving") != std::string::npos) {
    account.subtype = "savings";
  }
  return account;
}

bool is_imported_credit_account(std::string_view account_id) {
  return describe_imported_account(account_id).type == "credit";
}

json imported_account_row(std::string_view account_id) {
  ImportedAccount account = describe_imported_account(account_id);
  return json{{"balance_available", nullptr},
              {"balance_ledger", nullptr},
              {"enrollment_id", ""},
              {"id", std::move(account.id)},
              {"institution", kImportedInstitution},
              {"last_four", ""},
              {"name", std::move(account.name)},
              {"subtype", std::move(account.subtype)},
              {"type", std::move(account.type)}};
}

Result<std::vector<json>> load_accounts_with_imported() {
  auto accounts = cache::load_cached_accounts();
  if (!accounts) return accounts;
  auto ids = cache::account_ids_without_account_row();
  if (!ids) {
    log::warn("[Teller] imported accounts unreadable: " + ids.error());
    return accounts;
  }
  for (const std::string& id : *ids) accounts->push_back(imported_account_row(id));
  return accounts;
}

}  // namespace wexo::teller
