// SPDX-License-Identifier: MIT
#include "tests/tree/destruction_probe.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tree_test {

// Keeps a reference to the caller's log, to which the destructor appends the node's name.
DestructionProbe::DestructionProbe(std::string name,
                                   std::vector<std::string>& log)
    : Component(std::move(name), 0), log_(log) {}

// The Component base outlives this body, so getName still works here.
DestructionProbe::~DestructionProbe() { log_.push_back(getName()); }

std::int32_t DestructionProbe::show() { return 0; }

}  // namespace tree_test
