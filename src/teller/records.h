// The bank records that the bank client, the credentials and the bank link
// exchange: accounts, balances, enrollments and one link's result.
//
// Kept apart from teller/types.h (the store's records) so that the bank side
// can grow without touching the store's header.
#pragma once

#include <string>
#include <vector>

namespace wexo::teller {

// One bank account as the bank API lists it; every field is text, empty
// when the API did not send it as a JSON string.
struct TellerAccount {
  std::string id;
  std::string name;
  std::string last_four;
  std::string type;
  std::string subtype;
  std::string institution;  // the API's "institution"."name"
};

// One account's balance.
struct TellerBalance {
  std::string account_id;  // the id that was asked for
  std::string available = "0";
  std::string ledger = "0";
  std::string currency = "USD";
};

// One linked bank as the vault keeps it.
struct TellerEnrollment {
  std::string enrollment_id;
  std::string institution_name;
  std::string access_token_encrypted;  // the machine-key blob, still encrypted (bytes)
  std::vector<TellerAccount> accounts;
};

// What one successful bank-link callback delivers, once.
struct TellerEnrollmentResult {
  std::string access_token;
  std::string enrollment_id;
};

}  // namespace wexo::teller
