// SPDX-License-Identifier: MIT
#include "tree/file.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/bounds.h"
#include "tests/support/cout_capture.h"
#include "tree/component.h"
#include "tree/directory.h"

namespace tree {
namespace {

using tree_test::CoutCapture;

using tree_test::kMax;
using tree_test::kMin;

// Nodes live behind pointers and are destroyed through `Component`; a copy
// would slice a node or detach a directory from its children.
static_assert(std::is_abstract_v<Component>);
static_assert(std::has_virtual_destructor_v<Component>);
static_assert(!std::is_copy_constructible_v<File>);
static_assert(!std::is_move_constructible_v<File>);
static_assert(!std::is_copy_assignable_v<Directory>);
static_assert(!std::is_move_assignable_v<Directory>);
// The accessors hand out copies by their type, not only by their value: a
// reference would let a caller keep hold of a node's own text.
static_assert(
    std::is_same_v<decltype(std::declval<const Component&>().getName()),
                   std::string>);
static_assert(
    std::is_same_v<decltype(std::declval<const Component&>().getPrefix()),
                   std::string>);
// The library's two kinds of node are final: a consumer's own kind derives
// from Component, and the walk knows a directory by its exact class.
static_assert(std::is_final_v<File>);
static_assert(std::is_final_v<Directory>);

TEST(ComponentTest, PrefixHasOneTabPerPositiveLevel) {
  struct Case {
    std::int32_t level;
    std::string prefix;
  };
  const std::vector<Case> cases = {
      {0, "|"}, {-1, "|"}, {kMin, "|"}, {1, "\t|"}, {3, "\t\t\t|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level);
    EXPECT_EQ(File(1, "f", c.level).getPrefix(), c.prefix);
    EXPECT_EQ(Directory("d", c.level).getPrefix(), c.prefix);
  }
}

TEST(ComponentTest, AccessorsHandOutCopies) {
  File file(7, "Doc", 2);
  std::string name = file.getName();
  std::string prefix = file.getPrefix();
  name += " changed";
  prefix.clear();

  EXPECT_EQ(file.getName(), "Doc");
  EXPECT_EQ(file.getPrefix(), "\t\t|");
  CoutCapture out;
  file.show();
  EXPECT_EQ(out.text(), "\t\t|Doc size: 7\n");
}

TEST(FileTest, ShowWritesTheFileLineAndReturnsTheSize) {
  struct Case {
    std::int32_t size;
    std::string name;
    std::int32_t level;
    std::string line;
  };
  const std::vector<Case> cases = {
      {12332, "Doc 1", 2, "\t\t|Doc 1 size: 12332\n"},
      {0, "Zero", 0, "|Zero size: 0\n"},
      {-42, "Negative", 0, "|Negative size: -42\n"},
      {kMax, "Largest", 1, "\t|Largest size: 2147483647\n"},
      {kMin, "Smallest", -1, "|Smallest size: -2147483648\n"},
      {5, "", 0, "| size: 5\n"},
      {9, "a b|c\td", 1, "\t|a b|c\td size: 9\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "name \"" << c.name << "\"");
    File file(c.size, c.name, c.level);
    CoutCapture out;
    EXPECT_EQ(file.show(), c.size);
    EXPECT_EQ(out.text(), c.line);
    EXPECT_EQ(file.getName(), c.name);
  }
}

TEST(FileTest, ShowingAgainRepeatsTheLineAndWritesEachWhole) {
  File file(-3, "Again", 1);
  CoutCapture out;
  EXPECT_EQ(file.show(), -3);
  EXPECT_EQ(file.show(), -3);
  EXPECT_EQ(out.text(), "\t|Again size: -3\n\t|Again size: -3\n");
  EXPECT_EQ(out.flushes(), out.lineEnds());
  EXPECT_EQ(out.writes(), out.lineEnds()) << "a line written in pieces";
}

}  // namespace
}  // namespace tree
