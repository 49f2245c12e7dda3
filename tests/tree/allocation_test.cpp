// SPDX-License-Identifier: MIT
// The heap blocks the listing and the destruction take. A line of the listing
// of up to 256 characters takes none: the line writer assembles it on the
// stack. The listing's walk takes none for a tree up to 16 directories deep
// below the directory listed, and the destruction none at any depth. Every
// heap block the program takes is counted by a replacement of the global
// operator new (heap_blocks.h), which is why these tests are a program of
// their own.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "harness/cout_to.h"
#include "tests/tree/heap_blocks.h"
#include "tree/component.h"
#include "tree/directory.h"
#include "tree/file.h"
#include "tree/src/listing_line.h"

namespace tree {
namespace {

// Only texts and signed 32-bit numbers are pieces of a line: a wider or an
// unsigned number would be cut short or turned on the way, and a character
// or a truth value would be written as a number. The writer itself refuses
// them, not only the concept it names.
template <typename Piece>
concept WritableInALine = requires(const Piece& piece) {
  internal::writeListingLine(piece);
};
static_assert(WritableInALine<std::int32_t>);
static_assert(WritableInALine<std::string>);
static_assert(WritableInALine<std::string_view>);
static_assert(WritableInALine<const char*>);
static_assert(!WritableInALine<std::int64_t>);
static_assert(!WritableInALine<std::uint32_t>);
static_assert(!WritableInALine<std::int16_t>);
static_assert(!WritableInALine<char>);
static_assert(!WritableInALine<bool>);
static_assert(!WritableInALine<double>);

// The longest line, its newline included, that the writer promises to write
// without a heap block. A number counts at its widest, eleven characters, so
// the sizes below are that wide and a line is as long as the bound says.
constexpr std::size_t kLongestLineOnTheStack = 256;
constexpr std::int32_t kWideSize = -1'000'000'000;

std::string wideDigits() { return std::to_string(kWideSize); }

// How many heap blocks `body` takes.
template <typename Body>
std::ptrdiff_t blocksTakenBy(Body body) {
  const std::size_t before = tree_test::heapBlocksTaken();
  body();
  return static_cast<std::ptrdiff_t>(tree_test::heapBlocksTaken() - before);
}

// Points `std::cout` at room set aside up front for as long as it lives, so
// that keeping what a listing writes takes no heap block of its own.
class CoutToFixedRoom {
 public:
  // Takes what has been written since the last call.
  std::string take() { return buffer_.take(); }

 private:
  // Once the room is full, a write fails, and the text shows it.
  class Buffer final : public std::streambuf {
   public:
    Buffer() : room_(std::size_t{1} << 14) { rewind(); }

    std::string take() {
      std::string text(pbase(), pptr());
      rewind();
      return text;
    }

   private:
    void rewind() { setp(room_.data(), std::to_address(room_.end())); }

    std::vector<char> room_;
  };

  Buffer buffer_;
  tree_harness::CoutTo redirect_{buffer_};
};

enum class Line { kFile, kDirectory, kTotal };

// One kind of line at one level, made exactly `length` characters long by
// the length of its node's name.
struct Shape {
  Line line;
  std::int32_t level;
  std::size_t length;
};

std::string prefixFor(std::int32_t level) {
  return std::string(static_cast<std::size_t>(std::max(level, 0)), '\t') + "|";
}

std::string nameFor(const Shape& shape) {
  std::size_t rest = prefixFor(shape.level).size() + 1;
  if (shape.line == Line::kFile) {
    rest += std::string(" size: ").size() + wideDigits().size();
  } else if (shape.line == Line::kTotal) {
    rest += std::string("Total: ").size() + wideDigits().size();
  }
  std::string name(shape.length - rest, 'n');
  return name;
}

// A listing that writes one more line of the shape than another does: the
// tree it lists, how, and the line's node.
struct Listing {
  std::unique_ptr<Directory> root;
  bool withTotal;
  const Component* node;
};

// The node of a file's or a directory's line under a root of its own, `lines`
// times; or, for the total, the root itself, shown with its total or without.
Listing listing(const Shape& shape, int lines) {
  const std::string name = nameFor(shape);
  if (shape.line == Line::kTotal) {
    auto root = std::make_unique<Directory>(name, shape.level);
    root->add(std::make_unique<File>(kWideSize, "f", 0));
    const Component* node = root.get();
    return {std::move(root), lines == 2, node};
  }
  auto root = std::make_unique<Directory>("r", 0);
  const Component* node = nullptr;
  for (int i = 0; i < lines; ++i) {
    std::unique_ptr<Component> child;
    if (shape.line == Line::kFile) {
      child = std::make_unique<File>(kWideSize, name, shape.level);
    } else {
      child = std::make_unique<Directory>(name, shape.level);
    }
    node = child.get();
    root->add(std::move(child));
  }
  return {std::move(root), false, node};
}

const char* kindOf(Line line) {
  switch (line) {
    case Line::kFile:
      return "a file's line";
    case Line::kDirectory:
      return "a directory's line";
    case Line::kTotal:
      break;
  }
  return "a total's line";
}

std::string lineOf(const Shape& shape) {
  const std::string start = prefixFor(shape.level);
  switch (shape.line) {
    case Line::kFile:
      return start + nameFor(shape) + " size: " + wideDigits() + "\n";
    case Line::kDirectory:
      return start + nameFor(shape) + "\n";
    case Line::kTotal:
      break;
  }
  return start + "Total: " + wideDigits() + "\n";
}

// What the listing with the line twice, or with the total, writes.
std::string writtenWithTheLine(const Shape& shape) {
  if (shape.line == Line::kTotal) {
    return prefixFor(shape.level) + nameFor(shape) +
           "\n|f size: " + wideDigits() + "\n" + lineOf(shape);
  }
  return "|r\n" + lineOf(shape) + lineOf(shape);
}

// Lists `listed` once to get past anything a first use sets up, then again,
// and returns the blocks that second listing took and what it wrote.
std::ptrdiff_t blocksOfListing(const Listing& listed, std::string& written) {
  CoutToFixedRoom out;
  const auto list = [&listed] {
    if (listed.withTotal) {
      listed.root->showTotal();
    } else {
      static_cast<void>(listed.root->show());
    }
  };
  list();
  static_cast<void>(out.take());
  const std::ptrdiff_t blocks = blocksTakenBy(list);
  written = out.take();
  return blocks;
}

// The blocks that reading the line's name and prefix takes: `getName` and
// `getPrefix` hand out copies, which a long name or a deep level puts on the
// heap, and a line is made from them. The copies are used, so that no
// compiler leaves them out.
std::ptrdiff_t blocksOfReadingTheNode(const Shape& shape,
                                      const Component& node) {
  std::size_t read = 0;
  const std::ptrdiff_t blocks = blocksTakenBy([&] {
    const std::string prefix = node.getPrefix();
    read += prefix.size();
    if (shape.line != Line::kTotal) {
      const std::string name = node.getName();
      read += name.size();
    }
  });
  EXPECT_GT(read, 0U);
  return blocks;
}

// Lines at the bound and one character past it, each way a line can reach
// it: by a long name, a deep level, or both; and short ones, whose names
// and prefixes a standard library's strings usually hold off the heap. The walk
// may keep what it needs for each level on the heap, but a line takes nothing
// of its own, so a listing with one more line of a shape may take only the
// blocks that reading that line's name and prefix takes. Past the bound a
// line may be assembled on the heap; it is still written whole.
TEST(LineAllocationTest, ALineOfUpTo256CharactersTakesNoHeapBlock) {
  const std::vector<Shape> shapes = {
      {Line::kFile, 0, 30},         {Line::kFile, 3, 30},
      {Line::kFile, 0, 256},        {Line::kFile, 0, 257},
      {Line::kFile, -7, 256},       {Line::kFile, -7, 257},
      {Line::kFile, 120, 256},      {Line::kFile, 120, 257},
      {Line::kFile, 236, 256},      {Line::kFile, 237, 257},
      {Line::kDirectory, 2, 12},    {Line::kDirectory, 0, 256},
      {Line::kDirectory, 0, 257},   {Line::kDirectory, 100, 256},
      {Line::kDirectory, 100, 257}, {Line::kDirectory, 254, 256},
      {Line::kDirectory, 255, 257}, {Line::kTotal, 0, 20},
      {Line::kTotal, 236, 256},     {Line::kTotal, 237, 257},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(testing::Message()
                 << kindOf(shape.line) << " at level " << shape.level << ", "
                 << shape.length << " characters");
    ASSERT_EQ(lineOf(shape).size(), shape.length);

    std::string once;
    std::string twice;
    const Listing one = listing(shape, 1);
    const Listing two = listing(shape, 2);
    const std::ptrdiff_t oneLineMore =
        blocksOfListing(two, twice) - blocksOfListing(one, once);
    EXPECT_EQ(twice, writtenWithTheLine(shape));
    EXPECT_EQ(twice.size(), once.size() + shape.length);

    const std::ptrdiff_t reading = blocksOfReadingTheNode(shape, *two.node);
    if (shape.length > 64) {
      // Copies that long are on the heap with any standard library: the
      // count sees them, so it sees a block wherever one is taken.
      EXPECT_GT(reading, 0);
    }
    if (shape.length <= kLongestLineOnTheStack) {
      EXPECT_LE(oneLineMore, reading);
    }
  }
}

// A chain of `directories` directories, each holding a file of size 1 before
// or after the next directory.
std::unique_ptr<Directory> chainOf(std::size_t directories, bool fileFirst) {
  auto root = std::make_unique<Directory>("d", 0);
  Directory* current = root.get();
  for (std::size_t i = 1; i <= directories; ++i) {
    if (fileFirst) {
      current->add(std::make_unique<File>(1, "f", 1));
    }
    Directory* inner = nullptr;
    if (i < directories) {
      auto next = std::make_unique<Directory>("d", 0);
      inner = next.get();
      current->add(std::move(next));
    }
    if (!fileFirst) {
      current->add(std::make_unique<File>(1, "f", 1));
    }
    current = inner;
  }
  return root;
}

// Listing the innermost directory of a chain, the walk waits in every
// directory above it. The frames of the first 16 sit on `show`'s own stack;
// the 17th takes the first block of the vector that holds the deeper ones.
// Short names and prefixes are held in their strings, so the walk's frames
// are the only blocks a listing of these chains can take.
TEST(WalkAllocationTest, ListingTakesABlockOnlyBeyondSixteenLevels) {
  struct Case {
    std::size_t directories;
    std::ptrdiff_t blocks;
  };
  const std::vector<Case> cases = {{1, 0}, {16, 0}, {17, 0}, {18, 1}};
  for (const Case& c : cases) {
    for (const bool fileFirst : {true, false}) {
      SCOPED_TRACE(testing::Message()
                   << "a chain of " << c.directories << " directories, "
                   << (fileFirst ? "each file first" : "each file last"));
      std::string expected;
      for (std::size_t i = 0; i < c.directories; ++i) {
        expected += "|d\n";
        if (fileFirst) {
          expected += "\t|f size: 1\n";
        }
      }
      for (std::size_t i = 0; !fileFirst && i < c.directories; ++i) {
        expected += "\t|f size: 1\n";
      }
      expected += "|Total: " + std::to_string(c.directories) + "\n";

      const Listing listed{chainOf(c.directories, fileFirst), true, nullptr};
      std::string written;
      EXPECT_EQ(blocksOfListing(listed, written), c.blocks);
      EXPECT_EQ(written, expected);
    }
  }
}

// Destroying takes no storage at any depth: what is still to go waits in the
// tree's own vectors, none of which grows or is given a new block.
TEST(WalkAllocationTest, DestroyingTakesNoHeapBlockAtAnyDepth) {
  for (const std::size_t directories : {1U, 2U, 17U, 10'000U}) {
    for (const bool fileFirst : {true, false}) {
      SCOPED_TRACE(testing::Message()
                   << "a chain of " << directories << " directories, "
                   << (fileFirst ? "each file first" : "each file last"));
      auto root = chainOf(directories, fileFirst);
      EXPECT_EQ(blocksTakenBy([&root] { root.reset(); }), 0);
    }
  }
}

}  // namespace
}  // namespace tree
