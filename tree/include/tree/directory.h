// SPDX-License-Identifier: MIT
// -----------------------------------------------------------------------------
// File: tree/directory.h
// -----------------------------------------------------------------------------
//
// This header defines `tree::Directory`, the composite of the part-whole tree:
// a node that owns an ordered list of children, files and further directories.
//
// Showing a directory writes its own line (the prefix and the name, no size),
// then each child's part of the listing in the order the children were added,
// and returns the sum of their sizes: a child directory's lines and sum are
// worked out the same way, and any other node shows itself. The listing is
// therefore a depth-first, pre-order walk. `showTotal` adds one closing line
// with that sum:
//
//   tree::Directory docs("Docs", 0);
//   docs.add(std::make_unique<tree::File>(10, "a", 1));
//   docs.add(std::make_unique<tree::File>(-3, "b", 1));
//   docs.showTotal();
//   // |Docs
//   // \t|a size: 10
//   // \t|b size: -3
//   // |Total: 7
//
// A directory sums its children afresh on every `show`, so showing it twice
// prints the same total twice. The sum is exact whatever the order of the
// children; when it does not fit in 32 bits, `show` throws
// `std::overflow_error` naming the directory, after the lines already written.
//
// Neither showing nor destroying a directory calls itself for the
// directories inside it, so a tree of any depth that memory holds is listed
// and destroyed on any thread's stack.
//
// Ownership keeps a node in one directory at a time. Cycles are the caller's
// to avoid: `add` does not look for them, and a directory added to one of its
// own descendants could neither be listed nor destroyed.

#ifndef TREE_DIRECTORY_H_
#define TREE_DIRECTORY_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tree/component.h"
#include "tree/tree_export.h"

namespace tree {

// Directory
//
// A composite node that owns its children and destroys them, first to last,
// when it is destroyed. Its size is never stored up front: it is worked out
// while the directory is shown, and the last result is kept for `showTotal`.
// Copying and moving are deleted in `Component`, so they are not repeated here.
// NOLINTNEXTLINE(cppcoreguidelines-special-member-functions)
class TREE_EXPORT Directory final : public Component {
 public:
  Directory(std::string name, std::int32_t level);
  ~Directory() override;

  // Appends `child` after the children already added and takes ownership of
  // it. Throws `std::invalid_argument`, leaving the directory unchanged, when
  // `child` is null.
  void add(std::unique_ptr<Component> child);

  std::int32_t show() override;

  // Shows this directory, then writes "<prefix>Total: <sum>" on a line of its
  // own, indented like the directory's line.
  void showTotal();

 private:
  std::vector<std::unique_ptr<Component>> children_;
  std::int32_t total_ = 0;
};

}  // namespace tree

#endif  // TREE_DIRECTORY_H_
