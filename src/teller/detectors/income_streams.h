// Income streams: the regular sources of income (salary, benefits, regular
// transfers in from a named payer) among the deposits of a list of
// analytics transaction values.
//
// Pure functions of their arguments (and, for the first form, of the
// merchant store); they hold no state, never fail and may run on any thread
// at once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/json.h"
#include "teller/detectors/recurring.h"
#include "teller/finance/sign_rules.h"
#include "teller/finance/tx_record.h"

namespace wexo::teller::simulator {

// One regular source of income.
struct IncomeStream {
  std::string merchant;                       // the payer's merchant key
  double amount = 0;                          // the median deposit (the upper middle one of an even count)
  std::string frequency;                      // a frequency label (frequency.h)
  std::optional<std::uint32_t> day_of_month;  // monthly streams only: the day most deposits fell on
  std::string last_date;                      // "YYYY-MM-DD"
  std::string next_expected;                  // next_occurrence of last_date and frequency
  float confidence = 0;                       // 0.95, 0.8 or 0.6, by how far the deposits stray from their mean
};

// The income streams of `transactions`, largest amount first (ties in the
// order in which their payers first appear). A deposit counts when its
// income amount (income_amount_with_overrides with `manual_income_tokens`)
// is at least 100, its date reads, its payer has a merchant key and the
// payer's merchant profile (merchant_intel::lookup) has no product
// classified "fee" or "transfer"; a repeat of the same payer, date and
// amount in cents counts once.
std::vector<IncomeStream> detect_income_streams(const std::vector<json>& transactions,
                                                const finance::IncomeOverrides& manual_income_tokens);

// The same with the profiles of `lookup`, called at most once per key.
std::vector<IncomeStream> detect_income_streams(const std::vector<json>& transactions,
                                                const finance::IncomeOverrides& manual_income_tokens,
                                                const analytics::ProfileLookup& lookup);

// The same over stored records (tx_record.h).
std::vector<IncomeStream> detect_income_streams(std::span<const finance::TxRecord> transactions,
                                                const finance::IncomeOverrides& manual_income_tokens,
                                                const analytics::ProfileLookup& lookup);

}  // namespace wexo::teller::simulator
