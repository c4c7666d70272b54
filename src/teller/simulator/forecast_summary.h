// The finish of a forecast: pressure points with their converging events
// and advice, the summary of the timeline, burn rates, the days until the
// money runs out, what is safe to spend today, and the model's metadata.
//
// Pure and thread-safe; nothing fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "teller/finance/tx_record.h"
#include "teller/simulator/records.h"

namespace wexo::teller::simulator {

// How much history a forecast read: its transactions, and the days from
// the earliest to the latest "date" (the texts compared as they are), 0
// with fewer than two dated transactions or when either end does not read
// as a date. Read from the values or the records alike.
struct HistoryExtent {
  std::size_t transactions = 0;
  std::uint32_t span_days = 0;

  // Implicit, so that a basis is written with the transactions in place.
  HistoryExtent(const std::vector<json>& transactions);
  HistoryExtent(const std::vector<finance::TxRecord>& transactions);
};

// What the day loop knew besides the timeline.
struct ForecastBasis {
  std::uint32_t horizon_days = 1;  // 1 to 365, the timeline's length
  double start = 0;                // the unrounded starting balance
  const std::vector<ParsedRecurringCharge>& charges;
  std::size_t income_streams = 0;
  std::size_t signals = 0;
  HistoryExtent history;
  std::string local_now;  // "%Y-%m-%dT%H:%M:%S"
};

// Copies of the events of the days dated at most 3 days before or after
// `date`, in timeline order; none when `date` does not read.
std::vector<RecurringEvent> collect_converging_events(const std::vector<ForecastDay>& timeline,
                                                      std::string_view date);

// The advice of a pressure point of `severity` ("critical", "danger",
// "warning") where `events` converge.
std::string generate_pressure_suggestion(const std::vector<RecurringEvent>& events, std::string_view severity);

// The whole forecast around `timeline`. Safe-to-spend is what is left after
// the committed charges, spread over the horizon's months but never over
// less than one month, so it never exceeds the money there is.
ForecastResult finish_forecast(std::vector<ForecastDay> timeline, const ForecastBasis& basis);

}  // namespace wexo::teller::simulator
