// SPDX-License-Identifier: MIT
#include "tree/directory.h"

#include <cstdint>
#include <functional>
#include <iostream>
#include <locale>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/bounds.h"
#include "tests/support/cout_capture.h"
#include "tests/tree/destruction_probe.h"
#include "tree/component.h"
#include "tree/file.h"

namespace tree {
namespace {

using tree_test::CoutCapture;

using tree_test::kMax;
using tree_test::kMin;

// Builds small trees of directories and files, runs show or showTotal on them, and compares the
// captured text, the returned sum or the exception with literal expectations. The builder
// functions return unique_ptrs, so a tree is put together by moving each child into its parent's
// add. The fixture's capture keeps growing for the length of a test, so a test that lists more
// than once compares a suffix or a concatenation. Further tests cover the 32-bit limits of the
// sum, a refused null child and the order of destruction.
std::unique_ptr<File> file(std::int32_t size, std::string name,
                           std::int32_t level) {
  return std::make_unique<File>(size, std::move(name), level);
}

std::unique_ptr<Directory> directory(std::string name, std::int32_t level) {
  return std::make_unique<Directory>(std::move(name), level);
}

// Every test here reads what the directory wrote to `std::cout`.
class DirectoryTest : public testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so no text carries over from one test to the
  // next.
  CoutCapture out_;
};

// A tree to list, and the directory in it that a case lists.
struct Listed {
  std::unique_ptr<Directory> root;
  // Points into the tree that root owns, so it is valid only while root lives.
  Directory* target = nullptr;
};

// The raw pointer is read before the move, because root is null afterwards; the directory itself
// stays at the same address.
Listed whole(std::unique_ptr<Directory> root) {
  Directory* target = root.get();
  return {std::move(root), target};
}

// What `show` and `showTotal` write and sum: one directory line, then each
// child in the order it was added, a subdirectory's whole subtree before the
// next child, every line indented by its own node's level.
TEST_F(DirectoryTest, ListsPreOrderInAddOrderIndentedByEachNodesOwnLevel) {
  struct Case {
    std::string label;
    std::function<Listed()> build;
    bool withTotal;      // `showTotal`; otherwise `show`, and its result.
    std::int32_t shown;  // What `show` returns, when it is the one called.
    std::string written;
  };
  const std::vector<Case> cases = {
      {"an empty directory", [] { return whole(directory("Empty", 0)); }, false,
       0, "|Empty\n"},
      {"the total of an empty directory",
       [] { return whole(directory("Empty", 0)); }, true, 0,
       "|Empty\n|Total: 0\n"},
      {"add order, not creation order, with a subdirectory linked before it "
       "has children of its own",
       [] {
         auto root = directory("Root", 0);
         auto sub = directory("Sub", 1);
         auto first = file(1, "Created first", 1);
         auto second = file(2, "Created second", 1);
         // The reference still reaches the directory once sub has been moved into root, so
         // children can be added to it after linking. They go in as second, then first, and the
         // sum is 2 + 1 + 4 = 7.
         Directory& subRef = *sub;
         root->add(std::move(sub));
         root->add(file(4, "After sub", 0));
         subRef.add(std::move(second));
         subRef.add(std::move(first));
         return whole(std::move(root));
       },
       false, 7,
       "|Root\n"
       "\t|Sub\n"
       "\t|Created second size: 2\n"
       "\t|Created first size: 1\n"
       "|After sub size: 4\n"},
      {"each node's own level, not its depth",
       [] {
         // Levels are out of step with depth on purpose: the file under the level-0 directory gets
         // five tabs, level -4 gets none, and the total line takes the level of the directory
         // asked, here 3.
         auto root = directory("Root", 3);
         auto sub = directory("Shallow", 0);
         sub->add(file(1, "Deep", 5));
         root->add(std::move(sub));
         root->add(file(2, "Negative", -4));
         return whole(std::move(root));
       },
       true, 0,
       "\t\t\t|Root\n"
       "|Shallow\n"
       "\t\t\t\t\t|Deep size: 1\n"
       "|Negative size: 2\n"
       "\t\t\t|Total: 3\n"},
      {"a subtree of directories only, listed in full, summing to zero",
       [] {
         auto root = directory("Root", 0);
         auto a = directory("A", 1);
         a->add(directory("A1", 2));
         a->add(directory("A2", 2));
         root->add(std::move(a));
         root->add(directory("B", 1));
         return whole(std::move(root));
       },
       true, 0,
       "|Root\n"
       "\t|A\n"
       "\t\t|A1\n"
       "\t\t|A2\n"
       "\t|B\n"
       "|Total: 0\n"},
      {"negative sizes lower the total",
       [] {
         auto root = directory("Root", 1);
         root->add(file(5, "Plus", 1));
         root->add(file(-12, "Minus", 1));
         return whole(std::move(root));
       },
       true, 0,
       "\t|Root\n"
       "\t|Plus size: 5\n"
       "\t|Minus size: -12\n"
       "\t|Total: -7\n"},
      {"the total of a directory that is not the root covers its subtree only",
       [] {
         auto root = directory("Root", 0);
         auto sub = directory("Sub", 2);
         // Taken before sub is moved away, so that the case can list Sub alone: Outside's 100
         // stays out of the total of 30, and the total line has Sub's two tabs.
         Directory* subRef = sub.get();
         sub->add(file(30, "Inside", 2));
         root->add(std::move(sub));
         root->add(file(100, "Outside", 0));
         return Listed{std::move(root), subRef};
       },
       true, 0,
       "\t\t|Sub\n"
       "\t\t|Inside size: 30\n"
       "\t\t|Total: 30\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Listed tree = c.build();
    // The capture still holds the text of earlier cases, so its length before the call marks where
    // this case's output begins.
    const std::string before = out_.text();
    if (c.withTotal) {
      tree.target->showTotal();
    } else {
      EXPECT_EQ(tree.target->show(), c.shown);
    }
    EXPECT_EQ(out_.text().substr(before.size()), c.written);
  }
}

// The second and third listings must again give 3 + 4 = 7; a sum carried over from the first call
// would give 14.
TEST_F(DirectoryTest, ShowingAgainSumsAfreshAndWritesEachLineWhole) {
  Directory root("Root", 0);
  auto sub = directory("Sub", 1);
  sub->add(file(3, "a", 1));
  root.add(std::move(sub));
  root.add(file(4, "b", 0));

  root.showTotal();
  const std::string once = out_.text();
  EXPECT_EQ(root.show(), 7);
  root.showTotal();

  EXPECT_EQ(once,
            "|Root\n"
            "\t|Sub\n"
            "\t|a size: 3\n"
            "|b size: 4\n"
            "|Total: 7\n");
  const std::string shown = "|Root\n\t|Sub\n\t|a size: 3\n|b size: 4\n";
  // The plain show in the middle adds the same four lines without a total, so the whole text has 5
  // + 4 + 5 = 14 lines.
  EXPECT_EQ(out_.text(), once + shown + once);
  // One flush and one write for each line end: a line sent out in several pieces would raise the
  // write count above the line count.
  EXPECT_EQ(out_.flushes(), out_.lineEnds());
  EXPECT_EQ(out_.writes(), out_.lineEnds()) << "a line written in pieces";
}

// A locale whose numbers group digits in threes, as many users' locales do.
class GroupingDigits final : public std::numpunct<char> {
 protected:
  [[nodiscard]] char do_thousands_sep() const override { return ','; }
  // The character with value 3 is a group size, not the digit '3'; the last size given repeats, so
  // 1234567 becomes 1,234,567.
  [[nodiscard]] std::string do_grouping() const override { return "\3"; }
};

TEST_F(DirectoryTest, LinesKeepPlainNumbersWhateverTheStreamsLocale) {
  // The locale takes ownership of its facet and deletes it with the last copy.
  const std::locale grouping(std::locale::classic(),
                             std::make_unique<GroupingDigits>().release());
  // Proves on a separate stream that the facet takes effect, as otherwise the test would pass
  // without testing anything; the assertion ends the test before std::cout is changed.
  std::ostringstream probe;
  probe.imbue(grouping);
  probe << 1234567;
  ASSERT_EQ(probe.str(), "1,234,567") << "the locale does not group";

  const std::locale previous = std::cout.imbue(grouping);
  Directory root("Root 1000", 0);
  auto sub = directory("Sub", 1);
  sub->add(file(1234567, "Big", 1));
  sub->add(file(-2000, "Negative", 1));
  root.add(std::move(sub));
  root.add(file(kMin, "Smallest", 0));
  root.add(file(kMax, "Largest", 0));
  root.showTotal();
  // std::cout is shared by the whole process, so its locale is put back before the results are
  // checked.
  std::cout.imbue(previous);

  // The digits in the root's name stay as given too. The total is 1234567 - 2000 = 1232567, and
  // the smallest and largest values together add -1, giving 1232566.
  EXPECT_EQ(out_.text(),
            "|Root 1000\n"
            "\t|Sub\n"
            "\t|Big size: 1234567\n"
            "\t|Negative size: -2000\n"
            "|Smallest size: -2147483648\n"
            "|Largest size: 2147483647\n"
            "|Total: 1232566\n");
  EXPECT_EQ(out_.flushes(), out_.lineEnds());
  EXPECT_EQ(out_.writes(), out_.lineEnds()) << "a line written in pieces";
}

// Only the final sum has to fit. {kMax, 1, -1} passes through 2147483648 and must still return
// kMax, so a check after each addition in 32 bits would refuse it wrongly. Three times kMax is
// 6442450941, which wrapped to 32 bits would be the plausible-looking 2147483645, so the sign
// alone cannot reveal an overflow.
TEST_F(DirectoryTest, SumIsExactOrRefusedWhenItLeaves32Bits) {
  struct Case {
    std::string label;
    std::vector<std::int32_t> sizes;
    std::optional<std::int32_t> sum;  // Empty when the sum does not fit.
  };
  const std::vector<Case> cases = {
      {"largest", {kMax}, kMax},
      {"smallest", {kMin}, kMin},
      {"back down from above", {kMax, 1, -1}, kMax},
      {"back up from below", {kMin, -1, 1}, kMin},
      {"extremes cancel", {kMax, kMin, 1}, 0},
      {"one above", {kMax, 1}, std::nullopt},
      {"one below", {kMin, -1}, std::nullopt},
      {"far above", {kMax, kMax, kMax}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Directory dir("Sums", 0);
    for (const std::int32_t size : c.sizes) {
      dir.add(file(size, "f", 1));
    }
    if (c.sum.has_value()) {
      EXPECT_EQ(dir.show(), *c.sum);
    } else {
      EXPECT_THROW(static_cast<void>(dir.show()), std::overflow_error);
    }
  }
}

// In the first case Inner returns 2147483647 and the file of size 1 takes Root to 2147483648. In
// the second, Inner's own sum is -2147483649; adding Root's file would bring it back to
// -2147483648, which fits, yet Inner must still be refused. The quotes in the expected text are
// part of what the message must contain.
TEST_F(DirectoryTest, OverflowNamesTheDirectoryWhoseSumDoesNotFit) {
  struct Case {
    std::string label;
    std::vector<std::int32_t> innerSizes;
    std::string culprit;
  };
  // The root holds the inner directory and, after it, a file of size 1.
  const std::vector<Case> cases = {
      {"inner fits, root does not", {kMax}, "\"Root\""},
      {"inner does not fit", {kMin, -1}, "\"Inner\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Directory root("Root", 0);
    auto inner = directory("Inner", 1);
    for (const std::int32_t size : c.innerSizes) {
      inner->add(file(size, "f", 1));
    }
    root.add(std::move(inner));
    root.add(file(1, "one", 0));

    try {
      static_cast<void>(root.show());
      ADD_FAILURE() << "no overflow_error";
    } catch (const std::overflow_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.culprit), std::string::npos)
          << e.what();
    }
  }
}

TEST_F(DirectoryTest, AddRefusesANullChildAndKeepsTheDirectoryAsItWas) {
  Directory dir("Dir", 0);
  dir.add(file(5, "kept", 1));
  dir.showTotal();
  const std::string before = out_.text();

  EXPECT_THROW(dir.add(nullptr), std::invalid_argument);
  dir.showTotal();
  // The same text twice, total of 5 included, shows that the refused call neither added a child
  // nor wrote anything.
  EXPECT_EQ(out_.text(), before + before);
}

TEST_F(DirectoryTest, DestroysChildrenFirstToLastDepthFirst) {
  // Declared outside the block so that it outlives the probes, which write to it as root is
  // destroyed at the closing brace.
  std::vector<std::string> log;
  {
    Directory root("Root", 0);
    root.add(std::make_unique<tree_test::DestructionProbe>("a", log));
    auto sub = directory("Sub", 1);
    sub->add(std::make_unique<tree_test::DestructionProbe>("b", log));
    sub->add(std::make_unique<tree_test::DestructionProbe>("c", log));
    root.add(std::move(sub));
    root.add(std::make_unique<tree_test::DestructionProbe>("d", log));
  }
  // Sub's children b and c come between a and d, at Sub's own place among root's children;
  // last-to-first destruction would give d, c, b, a.
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(out_.text(), "");
}

}  // namespace
}  // namespace tree
