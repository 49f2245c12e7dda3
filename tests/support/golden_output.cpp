// SPDX-License-Identifier: MIT
#include "tests/support/golden_output.h"

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace tree_test {
namespace {

// Where the line of `text` that ends at `end`, just past its newline, begins.
std::size_t startOfLineBefore(const std::string& text, std::size_t end) {
  // The search starts at `end - 2` to skip the newline that closes the line itself: in "a\nb\n"
  // with `end` 4 it finds index 1, so the line begins at 2. Below 2 no earlier newline can exist,
  // and the subtraction could wrap.
  const std::size_t newline =
      end < 2 ? std::string::npos : text.rfind('\n', end - 2);
  return newline == std::string::npos ? 0 : newline + 1;
}

}  // namespace

std::string goldenOutput() {
  std::ifstream in(TREE_GOLDEN_OUTPUT, std::ios::binary);
  EXPECT_TRUE(in.is_open()) << TREE_GOLDEN_OUTPUT;
  std::ostringstream read;
  read << in.rdbuf();
  std::string text = read.str();
  EXPECT_TRUE(text.ends_with('\n')) << TREE_GOLDEN_OUTPUT;
  return text;
}

std::string goldenListing() {
  const std::string text = goldenOutput();
  return text.substr(0, startOfLineBefore(text, text.size()));
}

std::string goldenLastLine() {
  const std::string listing = goldenListing();
  return listing.substr(startOfLineBefore(listing, listing.size()));
}

std::string goldenPrompt() {
  const std::string text = goldenOutput();
  const std::size_t start = goldenListing().size();
  // The extra 1 leaves out the file's final newline: of 10 bytes with a listing of 6, it takes 3.
  return text.substr(start, text.size() - 1 - start);
}

}  // namespace tree_test
