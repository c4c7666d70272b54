/*
 * Decides the account and the signed amount of an imported row, and turns the file's category into
 * a classification. FileClassifier gives the same answer as file_classification over many rows,
 * but calls it just for the first row of each combination of category, row type, account type and
 * sign. The types found are remembered in types_ without a lock.
 */
#include "teller/imports/filing.h"

#include "common/json.h"
#include "common/text.h"
#include "teller/finance/sign_rules.h"
#include "teller/imported_accounts.h"

namespace wexo::teller::imports {
namespace {

// The amount text with its sign turned; zero keeps no sign.
std::string negated(std::string_view amount) {
  // "-4.50" gives "4.50", "4.50" gives "-4.50" and "+0.00" gives "0.00".
  if (amount.starts_with('-')) return std::string(amount.substr(1));
  if (amount.starts_with('+')) amount.remove_prefix(1);
  if (amount.find_first_not_of("0.") == std::string_view::npos) return std::string(amount);
  return "-" + std::string(amount);
}

}  // namespace

RowFiling file_row(const std::optional<std::string>& chosen_account, std::string_view account_name,
                   std::string_view amount) {
  // A chosen account takes the amount as it stands: the sign is turned only for an account derived
  // from the name.
  if (chosen_account) return {*chosen_account, std::string(amount)};
  RowFiling filed{imported_account_id(account_name), std::string(amount)};
  if (is_imported_credit_account(filed.account_id)) filed.amount = negated(amount);
  return filed;
}

std::optional<TxIntelligence> file_classification(const CachedTransaction& tx, std::string_view account_type,
                                                  std::string_view category) {
  const std::string_view given = trim(category);
  if (given.empty()) return std::nullopt;
  const json typed{{"amount", tx.amount}, {"tx_type", tx.tx_type}, {"account_type", account_type}};
  return TxIntelligence{.tx_id = tx.id,
                        .tx_type = finance::classify_tx_type(given, typed),
                        .tx_subtype = "",
                        .category = std::string(given),
                        .subcategory = ""};
}

std::optional<TxIntelligence> FileClassifier::classify(const CachedTransaction& tx, std::string_view account_type,
                                                       std::string_view category) {
  const std::string_view given = trim(category);
  if (given.empty()) return std::nullopt;
  // One remembered type serves every amount of the same sign, so 4.50 and 90.00 share an entry
  // while 0.00 has its own.
  const char sign = tx.amount.starts_with('-')                                ? '-'
                    : tx.amount.find_first_not_of("+0.") == std::string::npos ? '0'
                                                                              : '+';
  std::string key;
  key.reserve(given.size() + tx.tx_type.size() + account_type.size() + 4);
  // The zero bytes keep the parts apart: without them "ab" with "c" and "a" with "bc" would make
  // the same key.
  key.append(given).append(1, '\0').append(tx.tx_type).append(1, '\0').append(account_type).append(1, '\0');
  key += sign;
  auto [type, is_new] = types_.try_emplace(std::move(key));
  // The dereference holds because `given` is not empty, the one case in which file_classification
  // gives nothing.
  if (is_new) type->second = file_classification(tx, account_type, given)->tx_type;
  return TxIntelligence{
      .tx_id = tx.id, .tx_type = type->second, .tx_subtype = "", .category = std::string(given), .subcategory = ""};
}

}  // namespace wexo::teller::imports
