// SPDX-License-Identifier: MIT
// -----------------------------------------------------------------------------
// File: tests/tree/tree_model.h
// -----------------------------------------------------------------------------
//
// This header defines `ModelNode`, a plain value description of a tree of
// files and directories, and the functions that work out, from the listing's
// rules alone, what the tree library must do with such a tree: the exact
// bytes that showing it writes, the size it returns or the overflow it must
// report, and the order in which its files go when it is destroyed.
//
// The model shares no code with the library. It sums in 64 bits and formats
// numbers with std::to_string, while the library streams them, so the two can
// only agree by both following the rules:
//
//   * every line opens with the node's prefix: one tab per positive level,
//     then "|";
//   * a file writes "<prefix><name> size: <size>" and returns its size;
//   * a directory writes "<prefix><name>", then shows its children in the
//     order they were added, and returns their exact sum; if that sum does not
//     fit in 32 bits, it throws std::overflow_error naming the directory and
//     the sum, once its children's lines are written;
//   * `showTotal` adds "<prefix>Total: <sum>" after the listing;
//   * a directory sums afresh each time it is shown;
//   * destroying a directory destroys its children first to last, each with
//     its whole subtree.

#ifndef TESTS_TREE_TREE_MODEL_H_
#define TESTS_TREE_TREE_MODEL_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tree_test {

// One node: a file when `size` is set, a directory otherwise.
struct ModelNode {
  std::string name;
  std::int32_t level = 0;
  std::optional<std::int32_t> size;
  std::vector<ModelNode> children;  // A directory's, in the order added.

  [[nodiscard]] bool isFile() const { return size.has_value(); }
};

// What showing a node must do.
struct ModelListing {
  // Every byte written, up to the end or up to the throw.
  std::string written;
  // What `show` returns; empty when it throws.
  std::optional<std::int32_t> value;
  // The exception's message when it throws.
  std::optional<std::string> overflow;
};

// `show` on `node`.
ModelListing expectShow(const ModelNode& node);

// `showTotal` on the directory `node`.
ModelListing expectShowTotal(const ModelNode& node);

// The names of the files under `node`, in the order in which destroying it
// destroys them.
std::vector<std::string> expectFileDestructionOrder(const ModelNode& node);

// A one-line summary for a failure message: how many files and directories,
// how deep and how wide, and the range of the sizes and levels.
std::string describe(const ModelNode& node);

}  // namespace tree_test

#endif  // TESTS_TREE_TREE_MODEL_H_
