// SPDX-License-Identifier: MIT
#include "bench/tree_shapes.h"

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/cout_to.h"
#include "tree/directory.h"
#include "tree/file.h"

namespace tree_bench {
namespace {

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
        if (i % kFilesPerBalancedDirectory == 0) {
          auto dir = makeDirectory(i / kFilesPerBalancedDirectory, 1);
          current = dir.get();
          root->add(std::move(dir));
        }
        current->add(makeFile(i, 2));
      }
      break;
    }
    case Shape::kChain: {
      tree::Directory* current = root.get();
      for (std::int64_t i = 0; i < files; ++i) {
        current->add(makeFile(i, 1));
        auto dir = makeDirectory(i, 1);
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
    case Shape::kBalanced:
      return 1 + files +
             (files + kFilesPerBalancedDirectory - 1) /
                 kFilesPerBalancedDirectory;
    case Shape::kChain:
      return 1 + 2 * files;
  }
  return 0;
}

std::vector<std::string> listingLines(tree::Directory& tree) {
  std::stringstream listing;
  {
    const CoutTo redirect(*listing.rdbuf());
    tree.showTotal();
  }
  std::vector<std::string> lines;
  for (std::string line; std::getline(listing, line);) {
    lines.push_back(line + '\n');
  }
  return lines;
}

}  // namespace tree_bench
