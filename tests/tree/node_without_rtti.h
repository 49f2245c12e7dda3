// SPDX-License-Identifier: MIT
// -----------------------------------------------------------------------------
// File: tests/tree/node_without_rtti.h
// -----------------------------------------------------------------------------
//
// This header declares `makeNodeWithoutRtti`, which makes a node of a
// consumer's own kind whose class has no type information: its source is
// compiled with -fno-rtti, as many code bases are, and the class is defined
// there alone, so its table of virtual functions comes from there and names
// no type. A walk that asked such a node for its type would crash.

#ifndef TESTS_TREE_NODE_WITHOUT_RTTI_H_
#define TESTS_TREE_NODE_WITHOUT_RTTI_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tree/component.h"

namespace tree_test {

// A leaf at `level` that writes "<prefix>plain <name> size: <size>", returns
// `size`, and notes its name in `gone` when it is destroyed. The log must
// outlive the node.
std::unique_ptr<tree::Component> makeNodeWithoutRtti(
    std::string name, std::int32_t level, std::int32_t size,
    std::vector<std::string>& gone);

}  // namespace tree_test

#endif  // TESTS_TREE_NODE_WITHOUT_RTTI_H_
