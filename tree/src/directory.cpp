// SPDX-License-Identifier: MIT
#include "tree/directory.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "tree/src/listing_line.h"

namespace tree {
namespace {

// `show` recurses into the children, so its frame is on the stack once for
// every level of a chain of directories, and the deepest chain that can be
// listed is the stack divided by that frame. What `show` does only on its
// way in or out lives in the two helpers below, kept out of line, so that
// their lines and strings take stack only while they run.

// Writes the directory's own line: its prefix and its name.
TREE_INTERNAL_NOINLINE void writeOwnLine(const Directory& directory) {
  internal::writeListingLine(directory.getPrefix(), directory.getName());
}

[[noreturn]] TREE_INTERNAL_NOINLINE void throwTotalOverflow(
    const Directory& directory, std::int64_t sum) {
  throw std::overflow_error("directory \"" + directory.getName() +
                            "\": total size " + std::to_string(sum) +
                            " does not fit in a signed 32-bit integer");
}

}  // namespace

Directory::Directory(std::string name, std::int32_t level)
    : Component(std::move(name), level) {}

Directory::~Directory() {
  // Children go first to last, the order they were added in; the container's
  // own destructor leaves that order unspecified.
  for (auto& child : children_) {
    child.reset();
  }
}

void Directory::add(std::unique_ptr<Component> child) {
  if (child == nullptr) {
    throw std::invalid_argument("directory \"" + getName() +
                                "\": cannot add a null child");
  }
  children_.push_back(std::move(child));
}

std::int32_t Directory::show() {
  writeOwnLine(*this);

  // Every addend fits in 32 bits, so a 64-bit sum cannot overflow before more
  // than 2^32 children exist, far beyond what memory holds. Summing wide also
  // keeps the result exact when a partial sum strays outside 32 bits and the
  // later children bring it back.
  std::int64_t sum = 0;
  for (const auto& child : children_) {
    sum += child->show();
  }
  if (sum < std::numeric_limits<std::int32_t>::min() ||
      sum > std::numeric_limits<std::int32_t>::max()) {
    throwTotalOverflow(*this, sum);
  }
  total_ = static_cast<std::int32_t>(sum);
  return total_;
}

void Directory::showTotal() {
  show();
  using std::string_view_literals::operator""sv;
  internal::writeListingLine(getPrefix(), "Total: "sv, total_);
}

}  // namespace tree
