// SPDX-License-Identifier: MIT
// -----------------------------------------------------------------------------
// File: tests/support/bounds.h
// -----------------------------------------------------------------------------
//
// This header defines `kMin` and `kMax`, the smallest and the largest value of
// a size or a level, both signed 32-bit integers. The tests put nodes at these
// bounds, and sums just past them, so they are named once here.

#ifndef TESTS_SUPPORT_BOUNDS_H_
#define TESTS_SUPPORT_BOUNDS_H_

#include <cstdint>
#include <limits>

namespace tree_test {

inline constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

}  // namespace tree_test

#endif  // TESTS_SUPPORT_BOUNDS_H_
