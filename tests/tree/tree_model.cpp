// SPDX-License-Identifier: MIT
#include "tests/tree/tree_model.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tree_test {
namespace {

// Predicts, by recursion over a `ModelNode` tree, the output, result and destruction order that a
// real tree is compared with. `show` carries one `ModelListing` through the whole walk, appending
// text as it goes and using `overflow` as the stop signal. `expectShow` turns its 64-bit result
// into the 32-bit value, and `expectShowTotal` builds on that. `collectFiles` and `measure` walk
// the same children in the same order, filling a caller's list or `Shape`.
std::string prefixOf(std::int32_t level) {
  return std::string(level > 0 ? static_cast<std::size_t>(level) : 0, '\t') +
         "|";
}

bool fits(std::int64_t value) {
  return value >= std::numeric_limits<std::int32_t>::min() &&
         value <= std::numeric_limits<std::int32_t>::max();
}

// Appends what showing `node` writes to `out.written`; sets `out.overflow`
// and stops at the first directory whose sum does not fit. Returns the size.
std::int64_t show(const ModelNode& node, ModelListing& out) {
  if (node.isFile()) {
    out.written += prefixOf(node.level) + node.name +
                   " size: " + std::to_string(*node.size) + "\n";
    return *node.size;
  }
  out.written += prefixOf(node.level) + node.name + "\n";
  std::int64_t sum = 0;
  for (const ModelNode& child : node.children) {
    // Each child's result has already passed `fits` or is a file's 32-bit size, so the 64-bit sum
    // has ample room.
    sum += show(child, out);
    // Checked after every child, so that later siblings and all enclosing directories write
    // nothing and the innermost message is kept. The 0 returned is never used.
    if (out.overflow.has_value()) {
      return 0;
    }
  }
  // Only the finished sum is tested: sizes 2147483647, 1 and -1 pass through 2147483648 but end at
  // 2147483647, which fits.
  if (!fits(sum)) {
    out.overflow = "directory \"" + node.name + "\": total size " +
                   std::to_string(sum) +
                   " does not fit in a signed 32-bit integer";
  }
  return sum;
}

void collectFiles(const ModelNode& node, std::vector<std::string>& names) {
  if (node.isFile()) {
    names.push_back(node.name);
    return;
  }
  for (const ModelNode& child : node.children) {
    collectFiles(child, names);
  }
}

struct Shape {
  std::size_t files = 0;
  std::size_t directories = 0;
  std::size_t depth = 0;
  std::size_t widest = 0;
  // Each minimum starts at the type's largest value and each maximum at its smallest, so the first
  // node measured replaces both.
  std::int64_t smallestSize = std::numeric_limits<std::int64_t>::max();
  std::int64_t largestSize = std::numeric_limits<std::int64_t>::min();
  std::int64_t lowestLevel = std::numeric_limits<std::int64_t>::max();
  std::int64_t highestLevel = std::numeric_limits<std::int64_t>::min();
};

void measure(const ModelNode& node, std::size_t depth, Shape& shape) {
  shape.depth = std::max(shape.depth, depth);
  shape.lowestLevel = std::min<std::int64_t>(shape.lowestLevel, node.level);
  shape.highestLevel = std::max<std::int64_t>(shape.highestLevel, node.level);
  if (node.isFile()) {
    ++shape.files;
    shape.smallestSize = std::min<std::int64_t>(shape.smallestSize, *node.size);
    shape.largestSize = std::max<std::int64_t>(shape.largestSize, *node.size);
    return;
  }
  ++shape.directories;
  shape.widest = std::max(shape.widest, node.children.size());
  for (const ModelNode& child : node.children) {
    measure(child, depth + 1, shape);
  }
}

}  // namespace

ModelListing expectShow(const ModelNode& node) {
  ModelListing out;
  const std::int64_t sum = show(node, out);
  if (!out.overflow.has_value()) {
    // Narrowing loses nothing here, since without an overflow the sum is within 32 bits.
    out.value = static_cast<std::int32_t>(sum);
  }
  return out;
}

ModelListing expectShowTotal(const ModelNode& node) {
  ModelListing out = expectShow(node);
  // After an overflow there is no total line, and `written` ends at the last line shown.
  if (out.value.has_value()) {
    out.written +=
        prefixOf(node.level) + "Total: " + std::to_string(*out.value) + "\n";
  }
  return out;
}

std::vector<std::string> expectFileDestructionOrder(const ModelNode& node) {
  std::vector<std::string> names;
  collectFiles(node, names);
  return names;
}

std::string describe(const ModelNode& node) {
  Shape shape;
  measure(node, 0, shape);
  std::string text = std::to_string(shape.files) + " files and " +
                     std::to_string(shape.directories) +
                     " directories, depth " + std::to_string(shape.depth) +
                     ", widest " + std::to_string(shape.widest) + ", levels " +
                     std::to_string(shape.lowestLevel) + " to " +
                     std::to_string(shape.highestLevel);
  // With no files the size range still holds its starting limits, so it is left out.
  if (shape.files > 0) {
    text += ", sizes " + std::to_string(shape.smallestSize) + " to " +
            std::to_string(shape.largestSize);
  }
  return text;
}

}  // namespace tree_test
