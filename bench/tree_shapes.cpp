// SPDX-License-Identifier: MIT
#include "bench/tree_shapes.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "harness/cout_to.h"
#include "tree/directory.h"
#include "tree/file.h"

namespace tree_bench {
namespace {

// Builds trees of four shapes for the benchmarks, computes their node counts and captures their
// listings as lines. buildTree numbers the files from zero and moves each new node into its
// parent, keeping raw pointers only to directories that the tree owns. nodeCount works out the
// totals by arithmetic alone, so a change to how a shape is built must be made in both.
std::unique_ptr<tree::File> makeFile(std::int64_t index, std::int32_t level) {
  // Sizes vary a little so the sum does real work, and stay far from the
  // 32-bit limit even for a million files.
  return std::make_unique<tree::File>(static_cast<std::int32_t>(index % 1000),
                                      "file " + std::to_string(index), level);
}

std::unique_ptr<tree::Directory> makeDirectory(std::int64_t index,
                                               std::int32_t level) {
  return std::make_unique<tree::Directory>("dir " + std::to_string(index),
                                           level);
}

}  // namespace

std::string_view shapeName(Shape shape) {
  switch (shape) {
    case Shape::kWide:
      return "wide";
    case Shape::kBalanced:
      return "balanced";
    case Shape::kBushy:
      return "bushy";
    case Shape::kChain:
      return "chain";
  }
  return "unknown";
}

std::unique_ptr<tree::Directory> buildTree(Shape shape, std::int64_t files) {
  auto root = std::make_unique<tree::Directory>("root", 0);
  switch (shape) {
    case Shape::kWide:
      for (std::int64_t i = 0; i < files; ++i) {
        root->add(makeFile(i, 1));
      }
      break;
    case Shape::kBalanced: {
      tree::Directory* current = nullptr;
      for (std::int64_t i = 0; i < files; ++i) {
        // Index 0 opens the first directory, so `current` is set before any file is added; 2,500
        // files open three directories.
        if (i % kFilesPerBalancedDirectory == 0) {
          auto dir = makeDirectory(i / kFilesPerBalancedDirectory, 1);
          current = dir.get();
          root->add(std::move(dir));
        }
        current->add(makeFile(i, 2));
      }
      break;
    }
    case Shape::kBushy: {
      // open[l] is the directory at depth l that takes the next child; a new
      // one opens at depth l whenever the file's index is a multiple of the
      // files below a directory there.
      std::vector<std::int64_t> filesBelow;
      // The comparison is strict, so the root never holds a lone directory: 1,000 files give 10
      // and 100, and the root takes ten directories of 100.
      for (std::int64_t below = kChildrenPerBushyDirectory; below < files;
           below *= kChildrenPerBushyDirectory) {
        filesBelow.push_back(below);
      }
      std::reverse(filesBelow.begin(), filesBelow.end());
      std::vector<tree::Directory*> open = {root.get()};
      for (std::int64_t i = 0; i < files; ++i) {
        // Going from the root down, a new directory replaces the open one at its depth and closes
        // those below it. With 1,000 files, file 110 opens directory 11 at depth 2, inside
        // directory 1.
        for (std::size_t depth = 1; depth <= filesBelow.size(); ++depth) {
          if (i % filesBelow[depth - 1] == 0) {
            auto dir = makeDirectory(i / filesBelow[depth - 1],
                                     static_cast<std::int32_t>(depth));
            open.resize(depth);
            open.push_back(dir.get());
            open[depth - 1]->add(std::move(dir));
          }
        }
        open.back()->add(
            makeFile(i, static_cast<std::int32_t>(filesBelow.size() + 1)));
      }
      break;
    }
    case Shape::kChain: {
      tree::Directory* current = root.get();
      for (std::int64_t i = 0; i < files; ++i) {
        current->add(makeFile(i, 1));
        auto dir = makeDirectory(i, 1);
        // Taken before the move below leaves `dir` null; the last directory made stays empty.
        tree::Directory* next = dir.get();
        current->add(std::move(dir));
        current = next;
      }
      break;
    }
  }
  return root;
}

std::int64_t nodeCount(Shape shape, std::int64_t files) {
  switch (shape) {
    case Shape::kWide:
      return 1 + files;
    // The division rounds up for a last directory that is only partly full: 2,500 files make 2,504
    // nodes.
    case Shape::kBalanced:
      return 1 + files +
             (files + kFilesPerBalancedDirectory - 1) /
                 kFilesPerBalancedDirectory;
    case Shape::kBushy: {
      std::int64_t nodes = 1 + files;
      // Adds each level's directories under the same strict bound as buildTree: 1,000 files add
      // 100 and 10, for 1,111 nodes.
      for (std::int64_t below = kChildrenPerBushyDirectory; below < files;
           below *= kChildrenPerBushyDirectory) {
        nodes += (files + below - 1) / below;
      }
      return nodes;
    }
    case Shape::kChain:
      return 1 + 2 * files;
  }
  return 0;
}

std::vector<std::string> listingLines(tree::Directory& tree) {
  std::stringstream listing;
  {
    // The inner scope puts `std::cout` back before the text is read, and also if showTotal throws.
    const tree_harness::CoutTo redirect(*listing.rdbuf());
    tree.showTotal();
  }
  std::vector<std::string> lines;
  for (std::string line; std::getline(listing, line);) {
    lines.push_back(line + '\n');
  }
  return lines;
}

}  // namespace tree_bench
