/*
 * Small helpers over the simulator's numbers and signal types, with no state between calls.
 */
#include "teller/simulator/records.h"

#include <cmath>
#include <limits>

#include "common/money.h"

namespace wexo::teller::simulator {

double round_cents(double value) { return round_to(value, 2); }

std::uint32_t ceil_to_u32(double value) {
  constexpr double kMax = std::numeric_limits<std::uint32_t>::max();
  // Written as a negation so that NaN, which fails every comparison, also gives 0.
  if (!(value > 0)) return 0;
  const double up = std::ceil(value);
  return up >= kMax ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(up);
}

bool is_incoming(SignalType type) { return type == SignalType::RefundPending || type == SignalType::PaydayExpected; }

}  // namespace wexo::teller::simulator
