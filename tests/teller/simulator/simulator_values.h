// Small builders for the simulator's tests: transaction values as the
// simulator reads them, and a fixed day with no merchant profiles, so that
// every forecast is the same on any machine and in any time zone.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "common/json.h"
#include "teller/finance/sign_rules.h"
#include "teller/simulator/context.h"
#include "teller/simulator/records.h"

namespace wexo::testing {

inline constexpr std::chrono::year_month_day kSimToday{std::chrono::year(2025), std::chrono::June,
                                                       std::chrono::day(14)};

// No outside hints and no manual income, as most forecasts here run.
inline const std::vector<teller::simulator::FinancialSignal> kNoSignals;
inline const teller::finance::IncomeOverrides kNoTokens;

inline teller::simulator::SimulatorContext fixed_context(std::chrono::year_month_day today = kSimToday) {
  return {today, "2025-06-14T09:30:00", [](std::string_view) { return std::optional<teller::merchant_intel::MerchantProfile>(); }};
}

struct TxSpec {
  std::string date{};
  std::string amount{};
  std::string description = "SHOP";
  std::string category = "Shopping";
  std::string account_type = "depository";
  std::string status = "posted";
  std::string tx_type{};
};

inline json tx_value(const TxSpec& s) {
  return {{"id", "tx-" + s.date + "-" + s.description + "-" + s.amount},
          {"amount", s.amount},
          {"date", s.date},
          {"description", s.description},
          {"category", s.category},
          {"counterparty_name", ""},
          {"tx_type", s.tx_type},
          {"status", s.status},
          {"account_id", s.account_type == "credit" ? "card" : "chk"},
          {"account_type", s.account_type},
          {"account_name", ""},
          {"account_last_four", ""},
          {"institution", ""}};
}

}  // namespace wexo::testing
