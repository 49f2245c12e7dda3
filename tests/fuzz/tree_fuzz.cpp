// SPDX-License-Identifier: MIT
// tree_fuzz: decodes its input bytes into a tree, builds the library's tree
// from it, shows it, destroys it, and holds every step against the model of
// tests/tree_model.h. Any difference is printed and aborts the process, which
// is what a fuzzer counts as a finding.
//
// The input, read front to back; where it runs out, every further byte reads
// as 0 and every directory still open is closed:
//
//   byte 0      what to do besides one `showTotal` of the root: bit 0, show
//               the root's total a second time; bit 1, `show` one directory,
//               the one that bits 2 to 7 pick (counted in pre-order)
//   root        a level, then a name
//   commands    one byte each, then its arguments, by the byte modulo 3:
//                 0  a file in the current directory: level, size, name
//                 1  a directory in the current one, which becomes current:
//                    level, name
//                 2  close the current directory (the root stays open)
//   level       one byte: 250 to 255 pick a far negative level (the lowest
//               32-bit value among them); any other b gives b % 125 - 20
//   size        one byte, by its value modulo 4: 0, the next byte as a signed
//               8-bit number; 1 and 2, the largest or the smallest 32-bit
//               value less or more the next byte; 3, the next four bytes,
//               least significant first
//   name        one byte, its value modulo 17 the length, then that many bytes
//
// The tree is held to a few thousand nodes and a few hundred levels of
// nesting, so that one input stays fast and its recursion stays shallow.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tests/support/bounds.h"
#include "tests/tree/model_check.h"
#include "tests/tree/tree_model.h"

namespace tree_test {
namespace {

constexpr std::size_t kMaxNodes = 4000;
constexpr std::size_t kMaxDepth = 200;
constexpr std::size_t kMaxNameLength = 16;

// Hands out the input's bytes in order, then zeros.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  [[nodiscard]] bool done() const { return next_ >= bytes_.size(); }

  std::uint8_t byte() { return done() ? 0 : bytes_[next_++]; }

  std::int32_t level() {
    const std::uint8_t b = byte();
    constexpr std::array<std::int32_t, 6> kFarBelow = {
        kMin, kMin + 1, -1000000, -65536, -1000, -200};
    if (b >= 250) {
      return kFarBelow.at(static_cast<std::size_t>(b - 250));
    }
    return b % 125 - 20;
  }

  std::int32_t size() {
    switch (byte() % 4) {
      case 0:
        return static_cast<std::int8_t>(byte());
      case 1:
        return kMax - byte();
      case 2:
        return kMin + byte();
      default: {
        std::uint32_t value = 0;
        for (unsigned shift = 0; shift < 32; shift += 8) {
          value |= static_cast<std::uint32_t>(byte()) << shift;
        }
        return static_cast<std::int32_t>(value);
      }
    }
  }

  std::string name() {
    const std::size_t length = byte() % (kMaxNameLength + 1);
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      text += static_cast<char>(byte());
    }
    return text;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t next_ = 0;
};

ModelNode decodeTree(ByteReader& in) {
  ModelNode root;
  root.level = in.level();
  root.name = in.name();
  // The path from the root to the current directory, as indices into each
  // directory's children; pointers would not survive a vector growing.
  std::vector<std::size_t> path;
  const auto current = [&root, &path]() -> ModelNode& {
    ModelNode* node = &root;
    for (const std::size_t i : path) {
      node = &node->children[i];
    }
    return *node;
  };
  for (std::size_t nodes = 1; !in.done() && nodes < kMaxNodes; ++nodes) {
    switch (in.byte() % 3) {
      case 0: {
        ModelNode file;
        file.level = in.level();
        file.size = in.size();
        file.name = in.name();
        current().children.push_back(std::move(file));
        break;
      }
      case 1: {
        ModelNode directory;
        directory.level = in.level();
        directory.name = in.name();
        if (path.size() < kMaxDepth) {
          ModelNode& parent = current();
          parent.children.push_back(std::move(directory));
          path.push_back(parent.children.size() - 1);
        } else {
          current().children.push_back(std::move(directory));
        }
        break;
      }
      default:
        if (!path.empty()) {
          path.pop_back();
        }
        break;
    }
  }
  return root;
}

[[noreturn]] void fail(const ModelNode& root, const std::string& difference) {
  std::fprintf(stderr,
               "tree_fuzz: the library differs from the model on %s: %s\n",
               describe(root).c_str(), difference.c_str());
  std::abort();
}

}  // namespace
}  // namespace tree_test

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using tree_test::Action;
  tree_test::ByteReader in(std::span(data, size));
  const std::uint8_t what = in.byte();
  const tree_test::ModelNode root = tree_test::decodeTree(in);

  std::vector<tree_test::Check> checks = {{Action::kShowTotal, 0}};
  if ((what & 1U) != 0) {
    checks.push_back({Action::kShowTotalTwice, 0});
  }
  if ((what & 2U) != 0) {
    checks.push_back({Action::kShow, static_cast<std::size_t>(what >> 2U)});
  }
  for (const tree_test::Check& check : checks) {
    if (const auto difference = tree_test::compareWithModel(root, check)) {
      tree_test::fail(root, *difference);
    }
  }
  if (const auto difference = tree_test::compareDestruction(root)) {
    tree_test::fail(root, *difference);
  }
  return 0;
}
