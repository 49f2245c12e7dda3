// SPDX-License-Identifier: MIT
#include "harness/cout_to.h"

#include <iostream>
#include <streambuf>

namespace tree_harness {

// Swaps the buffer of `std::cout` and restores it; nested uses must end innermost first.
CoutTo::CoutTo(std::streambuf& buffer) : saved_(std::cout.rdbuf(&buffer)) {}

CoutTo::~CoutTo() {
  std::cout.rdbuf(saved_);
  std::cout.clear();
}

}  // namespace tree_harness
