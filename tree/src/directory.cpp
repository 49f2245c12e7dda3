// SPDX-License-Identifier: MIT
#include "tree/directory.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tree/src/listing_line.h"

namespace tree {
namespace {

// Neither the listing nor the destruction calls itself for a child directory:
// a call a level would bound the depth of a tree by the stack of whatever
// thread lists or destroys it, and a chain deeper than that would crash the
// process. Each runs one loop instead, so that a tree is bounded by memory
// alone: the listing keeps the directories it is inside in frames of its own,
// and the destruction keeps what is still to go in the tree's own vectors.

// Tells a directory from every other kind of node without asking the node
// for its type: a consumer's node may come from code built without type
// information, and `typeid` would crash on it. Every polymorphic object
// starts with the address of its class's table of virtual functions, in the
// ABIs this library is built for (the Itanium C++ ABI that g++ and clang++
// follow, and Microsoft's), and `Directory` is final, so a node that starts
// as a directory does is one. The reference is a directory the walk already
// holds, so the table is this copy of the library's own. A directory that
// is not recognised, as one from another copy of the library would not be,
// nor any where a processor signs those addresses, is shown and destroyed
// through its virtual functions: still correct, though bounded by the stack.
class DirectorySpotter {
 public:
  explicit DirectorySpotter(const Directory& known) : table_(tableOf(known)) {}

  [[nodiscard]] Directory* operator()(Component& node) const {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-static-cast-downcast): checked.
    return tableOf(node) == table_ ? static_cast<Directory*>(&node) : nullptr;
  }

 private:
  // The first word of the node, the address of its table, copied out as
  // bytes: no type is asked for. Reading that word is the point, so the copy
  // is from the node's bytes as such.
  static std::uintptr_t tableOf(const Component& node) {
    std::uintptr_t table = 0;
    std::memcpy(&table, static_cast<const void*>(&node), sizeof table);
    return table;
  }

  std::uintptr_t table_;
};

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
// within it, the innermost on top. The first 16 wait here, so that listing an
// ordinary tree takes no heap block; deeper ones in a vector, a pointer and two
// counts a level (24 bytes on a 64-bit system), up to twice that with its spare
// room and three times at the moment it grows, when it holds its old block and
// its new one. When storage runs out the vector throws `std::bad_alloc` out of
// `show`, as the copy of a long name would.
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
  // The walk takes no storage: a destructor cannot report that an allocation
  // failed, and the exception leaving it would end the process. What is still
  // to go waits in the tree's own vectors instead. Opening a directory swaps
  // the rest of the level it was found in for the directory's children, so
  // its own vector keeps that level while it is emptied, with the directory
  // the level belongs to, unless that is this one, in the slot the opened one
  // left: no vector grows.
  const DirectorySpotter directoryOf(*this);
  // The children still to go of the directory being emptied, the next one at
  // the back.
  std::vector<std::unique_ptr<Component>> pending = std::move(children_);
  std::reverse(pending.begin(), pending.end());
  // How many directories deep below this one the directory being emptied
  // lies, and, below this one, that directory.
  std::size_t depth = 0;
  std::unique_ptr<Component> emptying;
  for (;;) {
    if (!pending.empty()) {
      std::unique_ptr<Component> next = std::move(pending.back());
      pending.pop_back();
      Directory* const directory = directoryOf(*next);
      if (directory == nullptr || directory->children_.empty()) {
        continue;  // A leaf, or a directory with nothing in it: `next` goes.
      }
      if (depth > 0) {
        pending.push_back(std::move(emptying));
      }
      std::swap(pending, directory->children_);
      std::reverse(pending.begin(), pending.end());
      emptying = std::move(next);
      ++depth;
    } else if (depth > 0) {
      // The directory being emptied has nothing left in it: the level it was
      // found in comes back, and so does the directory above it, unless that
      // is this one; the empty one goes.
      // NOLINTNEXTLINE(cppcoreguidelines-pro-type-static-cast-downcast): one.
      std::swap(pending, static_cast<Directory&>(*emptying).children_);
      --depth;
      std::unique_ptr<Component> above;
      if (depth > 0) {
        above = std::move(pending.back());
        pending.pop_back();
      }
      emptying = std::move(above);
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
  const DirectorySpotter directoryOf(*this);
  FrameStack waiting;
  Frame frame{this, 0, 0};
  writeOwnLine(*this);
  for (;;) {
    const auto& children = frame.directory->children_;
    if (frame.next < children.size()) {
      Component& child = *children[frame.next++];
      if (Directory* const directory = directoryOf(child)) {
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
