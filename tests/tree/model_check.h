// SPDX-License-Identifier: MIT
// -----------------------------------------------------------------------------
// File: tests/tree/model_check.h
// -----------------------------------------------------------------------------
//
// This header declares the functions that hold the tree library against the
// model of tests/tree_model.h: each builds the library's own tree from a
// `ModelNode`, does one thing with it, and reports the first way in which the
// library's behaviour differs from what the model works out. The property test
// and the fuzz target share them.
//
//   const ModelNode root = ...;
//   if (auto difference = compareWithModel(root, {Action::kShowTotal, 0})) {
//     // *difference says what was expected and what happened instead.
//   }

#ifndef TESTS_TREE_MODEL_CHECK_H_
#define TESTS_TREE_MODEL_CHECK_H_

#include <cstddef>
#include <optional>
#include <string>

#include "tests/tree/tree_model.h"

namespace tree_test {

// What is done with one directory of the tree.
enum class Action {
  kShowTotal,       // `showTotal` once.
  kShowTotalTwice,  // `showTotal`, then again; each must give the same.
  kShow,            // `show`, and its result.
};

struct Check {
  Action action = Action::kShowTotal;
  // Which directory, counted in pre-order from the root (0). Past the last,
  // the last.
  std::size_t directory = 0;
};

// Builds the library's tree for the directory `root` and does `check` on it,
// with `std::cout` captured. Returns the first difference from the model, or
// nothing when the library and the model agree.
std::optional<std::string> compareWithModel(const ModelNode& root,
                                            const Check& check);

// Builds the tree for `root` with a probe in place of each file, destroys it,
// and compares the order in which the probes went with the model's.
std::optional<std::string> compareDestruction(const ModelNode& root);

// How many directories the tree of `root` holds, `root` included.
std::size_t directoryCount(const ModelNode& root);

}  // namespace tree_test

#endif  // TESTS_TREE_MODEL_CHECK_H_
