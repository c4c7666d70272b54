/*
 * Reads the clock once and takes both the date and the timestamp text from that one local time, so
 * the two cannot disagree around midnight.
 */
#include "teller/simulator/context.h"

#include <ctime>

#include "teller/merchant_intel/cascade.h"

namespace wexo::teller::simulator {

SimulatorContext live_context() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  // tm counts years from 1900 and months from 0, so both are shifted.
  const std::chrono::year_month_day today{std::chrono::year(local.tm_year + 1900),
                                          std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                          std::chrono::day(static_cast<unsigned>(local.tm_mday))};
  return {today, text, [](std::string_view key) { return merchant_intel::lookup(key); }};
}

}  // namespace wexo::teller::simulator
