// SPDX-License-Identifier: MIT
// -----------------------------------------------------------------------------
// File: tests/support/golden_output.h
// -----------------------------------------------------------------------------
//
// This header declares the readers of tests/golden/tree-demo.out, the
// program's whole standard output byte for byte when nothing goes wrong: the
// listing, then the key prompt on a line of its own. Every test that needs the
// listing, the prompt or their sizes takes them from here, so the file is the
// one place that says what the program prints.

#ifndef TESTS_SUPPORT_GOLDEN_OUTPUT_H_
#define TESTS_SUPPORT_GOLDEN_OUTPUT_H_

#include <string>

namespace tree_test {

// The whole file.
std::string goldenOutput();

// The listing: every line before the prompt's, each with its newline.
std::string goldenListing();

// The listing's last line, the total, with its newline.
std::string goldenLastLine();

// The prompt as it is written before the wait: the last line, without the
// newline that follows the key.
std::string goldenPrompt();

}  // namespace tree_test

#endif  // TESTS_SUPPORT_GOLDEN_OUTPUT_H_
