// SPDX-License-Identifier: MIT
// -----------------------------------------------------------------------------
// File: tests/support/exit_with.h
// -----------------------------------------------------------------------------
//
// This header declares `exitWith`, the way a test's child process ends with a
// report of why. The report goes to file descriptor 2 as it is, through no
// stream: a child whose other thread is stuck writing to `std::cout` cannot
// use `std::cerr`, which is tied to `std::cout` and would flush it first, and
// so wait on the very write that is stuck.

#ifndef TESTS_SUPPORT_EXIT_WITH_H_
#define TESTS_SUPPORT_EXIT_WITH_H_

#include <string_view>

namespace tree_test {

// Writes `report` and a newline to standard error, then ends the process with
// `status` at once, running no destructor and flushing no stream.
[[noreturn]] void exitWith(int status, std::string_view report);

}  // namespace tree_test

#endif  // TESTS_SUPPORT_EXIT_WITH_H_
