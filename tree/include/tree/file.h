// SPDX-License-Identifier: MIT
// -----------------------------------------------------------------------------
// File: tree/file.h
// -----------------------------------------------------------------------------
//
// This header defines `tree::File`, the leaf of the part-whole tree: a named
// item with a size. Showing a file writes its one listing line,
//
//   <prefix><name> size: <size>
//
// and hands the size back to whoever asked, usually the directory summing its
// children. Any size is accepted, negative ones included.

#ifndef TREE_FILE_H_
#define TREE_FILE_H_

#include <cstdint>
#include <string>

#include "tree/component.h"
#include "tree/tree_export.h"

namespace tree {

// File
//
// A leaf node. Its size is fixed at construction and reaches callers only as
// the result of `show`, so showing a file any number of times writes the same
// line and returns the same value.
class TREE_EXPORT File final : public Component {
 public:
  File(std::int32_t size, std::string name, std::int32_t level);

  std::int32_t show() override;

 private:
  std::int32_t size_;
};

}  // namespace tree

#endif  // TREE_FILE_H_
