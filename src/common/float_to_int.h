// Floating-point to integer conversions that cannot overflow: a value beyond
// the integer type's range becomes its nearest limit and NaN becomes 0, where
// a plain cast would be undefined behaviour.
//
// All functions are pure and thread-safe.
#pragma once

#include <cstdint>

namespace wexo {

// `value` truncated toward zero, clamped to the range of int64.
std::int64_t truncate_to_int64(double value);

// `value` rounded to the nearest integer, halves away from zero, clamped to
// the range of int64.
std::int64_t round_to_int64(double value);

}  // namespace wexo
