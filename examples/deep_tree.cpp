// SPDX-License-Identifier: MIT
// A tree as deep as the command line asks, six folders by default: a path of
// folders, each holding a file of size 1 and then the next folder, listed with
// its total.
//
//   deep_tree [DEPTH]
//
// The library lists and destroys a tree without calling itself for each
// folder inside, so a tree of any depth that memory holds works on any stack.
// A node's level sets only how far its lines are indented, so a program can
// stop indenting where it likes: this one indents four tabs at most, and the
// lines of a deep path stay readable.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <utility>

#include <tree/directory.h>
#include <tree/file.h>

int main(int argc, char** argv) {
  const std::span<char*> args(argv, static_cast<std::size_t>(argc));
  std::int32_t depth = 6;
  if (args.size() > 1) {
    std::istringstream in(args[1]);
    if (!(in >> depth) || !in.eof() || depth < 1) {
      std::cerr << "usage: deep_tree [DEPTH], DEPTH a whole number from 1\n";
      return EXIT_FAILURE;
    }
  }

  // [deep]
  constexpr std::int32_t kMaxIndent = 4;
  tree::Directory root("folder 0", 0);
  root.add(std::make_unique<tree::File>(1, "file 0", 0));
  // The innermost folder so far: the tree owns it, this only points at it.
  tree::Directory* innermost = &root;
  for (std::int32_t i = 1; i < depth; ++i) {
    const std::int32_t level = std::min(i, kMaxIndent);
    auto folder =
        std::make_unique<tree::Directory>("folder " + std::to_string(i), level);
    folder->add(
        std::make_unique<tree::File>(1, "file " + std::to_string(i), level));
    tree::Directory* const next = folder.get();
    innermost->add(std::move(folder));
    innermost = next;
  }
  root.showTotal();
  // [deep]
  return EXIT_SUCCESS;
}
