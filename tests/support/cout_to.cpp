// SPDX-License-Identifier: MIT
#include "tests/support/cout_to.h"

#include <iostream>
#include <streambuf>

namespace tree_test {

// `rdbuf` installs `buffer`, which must outlive this object, and returns the one it replaces.
CoutTo::CoutTo(std::streambuf& buffer) : saved_(std::cout.rdbuf(&buffer)) {}

CoutTo::~CoutTo() {
  std::cout.rdbuf(saved_);
  std::cout.clear();
}

}  // namespace tree_test
