// SPDX-License-Identifier: MIT
#include "tree/directory.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "tree/file.h"
#include "tree/src/listing_line.h"

namespace tree {
namespace {

// Neither the listing nor the destruction calls itself for a child directory:
// a call a level would bound the depth of a tree by the stack of whatever
// thread lists or destroys it, and a chain deeper than that would crash the
// process. Both keep the directories still open in storage of their own and
// run one loop instead, so that a tree is bounded by memory alone.

// `File` and `Directory` are final, so a node's type tells a directory from
// anything else for certain. Almost every node is a file or a directory, and
// the addresses of their type descriptions settle those at once, files first
// as the most common; only a consumer's own kind of node takes the full
// comparison.
Directory* asDirectory(Component& node) {
  const std::type_info& type = typeid(node);
  const bool isDirectory =
      &type != &typeid(File) &&
      (&type == &typeid(Directory) || type == typeid(Directory));
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-static-cast-downcast): checked.
  return isDirectory ? static_cast<Directory*>(&node) : nullptr;
}

void writeOwnLine(const Directory& directory) {
  internal::writeListingLine(directory.getPrefix(), directory.getName());
}

[[noreturn]] TREE_INTERNAL_NOINLINE void throwTotalOverflow(
    const Directory& directory, std::int64_t sum) {
  throw std::overflow_error("directory \"" + directory.getName() +
                            "\": total size " + std::to_string(sum) +
                            " does not fit in a signed 32-bit integer");
}

// A directory whose listing is under way: the child it shows next, and the
// sum of the children shown so far. Every addend fits in 32 bits, so a 64-bit
// sum cannot overflow before more than 2^32 children exist, far beyond what
// memory holds; summing wide also keeps the result exact when a partial sum
// strays outside 32 bits and the later children bring it back.
struct Frame {
  Directory* directory;
  std::size_t next;
  std::int64_t sum;
};

// The directories a listing is inside, each waiting for the total of the one
// within it, the innermost on top. The first few wait here, so that listing an
// ordinary tree takes no heap block; deeper ones in a vector, 24 bytes a level
// and never a block a line. When storage runs out the vector throws
// `std::bad_alloc` out of `show`, as the copy of a long name would.
class FrameStack {
 public:
  [[nodiscard]] bool empty() const { return size_ == 0; }

  void push(const Frame& frame) {
    if (size_ < near_.size()) {
      near_.at(size_) = frame;
    } else {
      far_.push_back(frame);
    }
    ++size_;
  }

  Frame pop() {
    --size_;
    if (size_ < near_.size()) {
      return near_.at(size_);
    }
    const Frame frame = far_.back();
    far_.pop_back();
    return frame;
  }

 private:
  std::array<Frame, 16> near_{};
  std::vector<Frame> far_;
  std::size_t size_ = 0;
};

}  // namespace

Directory::Directory(std::string name, std::int32_t level)
    : Component(std::move(name), level) {}

Directory::~Directory() {
  // Children go first to last, each with its whole subtree before the next
  // sibling, and a directory after everything in it, as a call a level would
  // have them go; the container's own destructor leaves the order unspecified.
  //
  // The walk takes no storage: the tree's own vectors hold what is pending.
  // `pending` is the level being destroyed, turned round so that the next
  // child is at the back. On reaching a directory with children, the rest of
  // this level, with the directory above it on top, is parked in that
  // directory's own vector, in exchange for its children; the slot the
  // directory left takes the one above, so nothing grows. Once its children
  // are gone, the directory gives the parked level back and goes itself.
  std::vector<std::unique_ptr<Component>> pending = std::move(children_);
  std::reverse(pending.begin(), pending.end());
  std::unique_ptr<Component> parked;  // The directory `pending` came from.
  for (;;) {
    if (!pending.empty()) {
      std::unique_ptr<Component> next = std::move(pending.back());
      pending.pop_back();
      Directory* const directory = asDirectory(*next);
      if (directory == nullptr || directory->children_.empty()) {
        next.reset();  // A leaf, or a directory with nothing in it.
        continue;
      }
      pending.push_back(std::move(parked));
      std::swap(pending, directory->children_);
      std::reverse(pending.begin(), pending.end());
      parked = std::move(next);
    } else if (Directory* const emptied =
                   parked == nullptr ? nullptr : asDirectory(*parked)) {
      std::swap(pending, emptied->children_);
      std::unique_ptr<Component> above = std::move(pending.back());
      pending.pop_back();
      parked = std::move(above);  // The emptied directory goes here.
    } else {
      return;
    }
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
  // A directory writes its line, then each child's, and sums. `frame` is the
  // directory being listed; a child directory takes its place, and once that
  // one's last child is done, its total is settled and the frame it
  // interrupted comes back to add it.
  FrameStack waiting;
  Frame frame{this, 0, 0};
  writeOwnLine(*this);
  for (;;) {
    const auto& children = frame.directory->children_;
    if (frame.next < children.size()) {
      Component& child = *children[frame.next++];
      if (Directory* const directory = asDirectory(child)) {
        writeOwnLine(*directory);
        waiting.push(frame);
        frame = {directory, 0, 0};
      } else {
        frame.sum += child.show();
      }
      continue;
    }
    Directory& done = *frame.directory;
    if (frame.sum < std::numeric_limits<std::int32_t>::min() ||
        frame.sum > std::numeric_limits<std::int32_t>::max()) {
      throwTotalOverflow(done, frame.sum);
    }
    done.total_ = static_cast<std::int32_t>(frame.sum);
    if (waiting.empty()) {
      return done.total_;
    }
    frame = waiting.pop();
    frame.sum += done.total_;
  }
}

void Directory::showTotal() {
  show();
  using std::string_view_literals::operator""sv;
  internal::writeListingLine(getPrefix(), "Total: "sv, total_);
}

}  // namespace tree
