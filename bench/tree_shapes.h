// SPDX-License-Identifier: MIT
// -----------------------------------------------------------------------------
// File: bench/tree_shapes.h
// -----------------------------------------------------------------------------
//
// This header declares the tree shapes that the benchmarks build, each holding
// a given number of files:
//
//   * wide: one directory holding every file;
//   * balanced: a root holding directories of 1,000 files each;
//   * bushy: ten children in every directory, as many levels as the files
//     need (six for a million), so that one node in ten is a directory;
//   * chain: one directory per file, each nested in the one before, so the
//     listing and the destruction go one level deeper with every file.
//
// It also gives the lines a tree lists, ready-made.
//
// Names are at most 15 characters, short enough to be stored inside the
// string itself. Levels stay small whatever the depth: a level is only an
// indentation, and one per depth would make a deep chain's prefixes grow with
// the square of its length.

#ifndef BENCH_TREE_SHAPES_H_
#define BENCH_TREE_SHAPES_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tree/directory.h"

namespace tree_bench {

enum class Shape { kWide, kBalanced, kBushy, kChain };

inline constexpr std::int64_t kFilesPerBalancedDirectory = 1000;
inline constexpr std::int64_t kChildrenPerBushyDirectory = 10;

// The shape's name as the benchmarks report it.
std::string_view shapeName(Shape shape);

// Builds a tree of `shape` holding `files` files.
std::unique_ptr<tree::Directory> buildTree(Shape shape, std::int64_t files);

// The number of nodes, directories included, in a tree of `shape` holding
// `files` files.
std::int64_t nodeCount(Shape shape, std::int64_t files);

// The lines that listing `tree` with `showTotal` writes, each with its
// newline: what the floors the listing is measured against write, ready-made.
std::vector<std::string> listingLines(tree::Directory& tree);

}  // namespace tree_bench

#endif  // BENCH_TREE_SHAPES_H_
