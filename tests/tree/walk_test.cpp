// SPDX-License-Identifier: MIT
// The listing and the destruction walk a tree in a loop of their own rather
// than a call a level. These tests hold the walk to what the calls did: the
// same bytes, sums, errors and order of destruction on every shape the model
// tests draw; a consumer's own kind of node shown once, in its place, at any
// depth, a node of a class without type information among them; and a chain
// far deeper than a small stack could hold calls for listed and destroyed on
// one.

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "harness/cout_to.h"
#include "tests/support/bounds.h"
#include "tests/support/cout_capture.h"
#include "tests/tree/model_check.h"
#include "tests/tree/node_without_rtti.h"
#include "tests/tree/tree_model.h"
#include "tree/component.h"
#include "tree/directory.h"
#include "tree/file.h"

namespace tree {
namespace {

using tree_test::Action;
using tree_test::kMax;
using tree_test::kMin;
using tree_test::ModelNode;

// ---------------------------------------------------------------------------
// Every shape against the model

ModelNode modelFile(std::string name, std::int32_t level, std::int32_t size) {
  return {std::move(name), level, size, {}};
}

// A node's name: a letter and a number. Put together by appending, since
// g++ 12 at -O3 warns of an overlapping copy, falsely, in the insertion that
// `"d" + std::to_string(i)` makes.
std::string numbered(char letter, int number) {
  std::string name(1, letter);
  name += std::to_string(number);
  return name;
}

ModelNode modelDirectory(std::string name, std::int32_t level,
                         std::vector<ModelNode> children = {}) {
  return {std::move(name), level, std::nullopt, std::move(children)};
}

// `depth` directories, each inside the one before; `besides` gives the files
// beside the next directory, and whether they come before it.
ModelNode modelChain(
    int depth, bool filesFirst,
    const std::function<std::vector<ModelNode>(int)>& besides) {
  ModelNode inner = modelDirectory(numbered('d', depth), depth % 5);
  for (int i = depth - 1; i >= 0; --i) {
    std::vector<ModelNode> children = besides(i);
    children.insert(filesFirst ? children.end() : children.begin(),
                    std::move(inner));
    inner = modelDirectory(numbered('d', i), i % 5, std::move(children));
  }
  return inner;
}

std::vector<ModelNode> oneFile(int i) {
  return {modelFile(numbered('f', i), 1, i)};
}

// Directories `fanout` wide, `levels` deep, a file after every directory.
ModelNode modelBushy(int fanout, int levels, int& counter) {
  ModelNode node = modelDirectory(numbered('b', counter++), levels);
  for (int i = 0; i < fanout; ++i) {
    if (levels > 0) {
      node.children.push_back(modelBushy(fanout, levels - 1, counter));
    }
    const int number = counter++;
    node.children.push_back(
        modelFile(numbered('f', number), -levels, number % 7 - 3));
  }
  return node;
}

// The shapes the property test draws at random (wide, deep with files before
// or after the next directory, mixed), the corners between them that a loop
// could get wrong (empty directories, a directory that is the last child at
// every level, so that several close at once), and sums that leave 32 bits at
// the root, deep inside, or only on the way.
TEST(WalkTest, EveryShapeListsSumsAndGoesAsTheModelSays) {
  struct Case {
    std::string label;
    ModelNode root;
  };
  int counter = 0;
  const std::vector<Case> cases = {
      {"an empty root", modelDirectory("root", 0)},
      {"wide: files with empty directories among them",
       modelDirectory("root", 0,
                      {modelFile("a", 1, 1), modelDirectory("e1", 1),
                       modelDirectory("e2", 1), modelFile("b", 1, -2),
                       modelDirectory("e3", 1)})},
      {"deep, files before each directory", modelChain(300, true, oneFile)},
      {"deep, files after each directory", modelChain(300, false, oneFile)},
      {"deep, directories only",
       modelChain(200, true, [](int) { return std::vector<ModelNode>{}; })},
      {"deep, a directory the last child at every level, then files",
       modelDirectory(
           "root", 0,
           {modelChain(50, true, oneFile), modelFile("after", 0, 5),
            modelChain(3, true, [](int) { return std::vector<ModelNode>{}; }),
            modelFile("last", 0, 6)})},
      {"mixed: six wide, three deep", modelBushy(6, 3, counter)},
      {"the sum leaves 32 bits at the root only",
       modelDirectory("root", 0,
                      {modelDirectory("in", 1, {modelFile("max", 2, kMax)}),
                       modelFile("one", 1, 1), modelFile("more", 1, 1)})},
      {"the sum leaves 32 bits deep inside, with lines after it unwritten",
       modelChain(100, false,
                  [](int i) {
                    return std::vector<ModelNode>{
                        modelFile("f", 1, i == 60 ? kMin : -1)};
                  })},
      {"partial sums leave 32 bits after a directory's total and come back",
       modelChain(40, false,
                  [](int /*i*/) {
                    return std::vector<ModelNode>{modelFile("one", 1, 1),
                                                  modelFile("max", 1, kMax),
                                                  modelFile("back", 1, -kMax)};
                  })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::size_t directories = tree_test::directoryCount(c.root);
    for (std::size_t d = 0; d < directories; ++d) {
      for (const Action action :
           {Action::kShowTotal, Action::kShowTotalTwice, Action::kShow}) {
        const auto difference =
            tree_test::compareWithModel(c.root, {action, d});
        ASSERT_FALSE(difference.has_value())
            << "directory " << d << ", action " << static_cast<int>(action)
            << ": " << *difference;
      }
    }
    const auto difference = tree_test::compareDestruction(c.root);
    EXPECT_FALSE(difference.has_value()) << *difference;
  }
}

// ---------------------------------------------------------------------------
// A consumer's own kinds of node

// A node of a consumer's own: it writes a line of its own making and counts
// how often it is shown. Not final, so that a class can be derived from it.
class Note : public Component {
 public:
  Note(std::string name, std::int32_t size, int& shown)
      : Component(std::move(name), 1), size_(size), shown_(shown) {}

  std::int32_t show() override {
    ++shown_;
    std::cout << getPrefix() << "note " << getName() << '\n' << std::flush;
    return size_;
  }

 private:
  std::int32_t size_;
  int& shown_;
};

// A class derived from the consumer's own, so that the node's type is neither
// the library's nor the one the walk may have met before.
class LoudNote final : public Note {
 public:
  using Note::Note;

  std::int32_t show() override {
    std::cout << "LOUD\n" << std::flush;
    return Note::show();
  }
};

TEST(WalkTest, AConsumersNodesAreShownOnceInTheirPlaceAtAnyDepth) {
  for (const int depth : {1, 2, 17, 300}) {
    SCOPED_TRACE("a chain " + std::to_string(depth) + " deep");
    // Each directory holds a file, a note, the next directory, then a loud
    // note: the loud notes come after everything deeper, innermost first.
    std::vector<int> shown(static_cast<std::size_t>(2 * depth), 0);
    auto root = std::make_unique<Directory>("d0", 0);
    Directory* current = root.get();
    std::string expected;
    std::string after;
    std::int64_t sum = 0;
    for (int i = 0; i < depth; ++i) {
      const std::string n = std::to_string(i);
      const std::size_t at = 2 * static_cast<std::size_t>(i);
      current->add(std::make_unique<File>(i, "f" + n, 1));
      current->add(std::make_unique<Note>("n" + n, 10, shown.at(at)));
      auto next = std::make_unique<Directory>(numbered('d', i + 1), 0);
      Directory* const inner = next.get();
      current->add(std::move(next));
      current->add(std::make_unique<LoudNote>("l" + n, 100, shown.at(at + 1)));
      expected.append("|d").append(n).append("\n\t|f").append(n);
      expected.append(" size: ").append(n).append("\n\t|note n").append(n);
      expected += '\n';
      after.insert(0, "LOUD\n\t|note l" + n + '\n');
      sum += i + 110;
      current = inner;
    }
    expected += "|d" + std::to_string(depth) + "\n" + after +
                "|Total: " + std::to_string(sum) + "\n";

    const tree_test::CoutCapture out;
    root->showTotal();
    EXPECT_EQ(out.text(), expected);
    EXPECT_EQ(shown, std::vector<int>(shown.size(), 1));
  }
}

// A node whose class has no type information, beside a file and a few
// directories down: listed in its place, summed, and destroyed first to last
// with every subtree before the next sibling, as a call a level would have
// done.
TEST(WalkTest, ANodeBuiltWithoutTypeInformationListsSumsAndGoes) {
#ifdef TREE_TEST_VIRTUAL_CALLS_CHECKED
  GTEST_SKIP() << "UBSan's check of virtual calls needs type information";
#endif
  std::vector<std::string> gone;
  {
    auto root = std::make_unique<Directory>("r", 0);
    root->add(std::make_unique<File>(1, "a", 1));
    root->add(tree_test::makeNodeWithoutRtti("p1", 1, 10, gone));
    auto d1 = std::make_unique<Directory>("d1", 1);
    auto d2 = std::make_unique<Directory>("d2", 2);
    auto d3 = std::make_unique<Directory>("d3", 3);
    d3->add(tree_test::makeNodeWithoutRtti("p3", 4, 1000, gone));
    d2->add(tree_test::makeNodeWithoutRtti("p2", 3, 100, gone));
    d2->add(std::make_unique<File>(2, "b", 3));
    d2->add(std::move(d3));
    d1->add(std::move(d2));
    d1->add(std::make_unique<File>(3, "c", 2));
    root->add(std::move(d1));
    root->add(tree_test::makeNodeWithoutRtti("p4", 1, 10000, gone));

    const tree_test::CoutCapture out;
    root->showTotal();
    EXPECT_EQ(out.text(),
              "|r\n"
              "\t|a size: 1\n"
              "\t|plain p1 size: 10\n"
              "\t|d1\n"
              "\t\t|d2\n"
              "\t\t\t|plain p2 size: 100\n"
              "\t\t\t|b size: 2\n"
              "\t\t\t|d3\n"
              "\t\t\t\t|plain p3 size: 1000\n"
              "\t\t|c size: 3\n"
              "\t|plain p4 size: 10000\n"
              "|Total: 11116\n");
    EXPECT_TRUE(gone.empty());
  }
  EXPECT_EQ(gone, (std::vector<std::string>{"p1", "p2", "p3", "p4"}));
}

// ---------------------------------------------------------------------------
// Chains of any depth

// Runs `body` on a thread of its own whose stack is `bytes`, as small as a
// coroutine's or a thread pool's worker's, and waits for it. Where the system
// refuses a stack that small (aarch64 takes no less than 128 KiB),
// the stack is the least it allows.
void runOnStackOf(std::size_t bytes, std::function<void()> body) {
#ifdef _SC_THREAD_STACK_MIN  // Windows' threads have no such limit to ask for.
  const long least = ::sysconf(_SC_THREAD_STACK_MIN);
  if (least > 0) {
    bytes = std::max(bytes, static_cast<std::size_t>(least));
  }
#endif
  pthread_attr_t attributes;
  ASSERT_EQ(::pthread_attr_init(&attributes), 0);
  ASSERT_EQ(::pthread_attr_setstacksize(&attributes, bytes), 0);
  pthread_t thread{};
  const auto start = [](void* function) -> void* {
    (*static_cast<std::function<void()>*>(function))();
    return nullptr;
  };
  const int created = ::pthread_create(&thread, &attributes, start, &body);
  ::pthread_attr_destroy(&attributes);
  ASSERT_EQ(created, 0);
  ASSERT_EQ(::pthread_join(thread, nullptr), 0);
}

// A chain deep enough to prove any depth, at a cost in proportion: on this
// stack the code that called itself a level at a time ran out at 1,200 to
// 1,300 levels when destroying and 1,700 to 1,800 when listing, in an
// optimised build, and sooner in a Debug one, so a chain of kDeep would
// overflow it more than fifty times over.
constexpr std::size_t kSmallStack = std::size_t{64} * 1024;
constexpr int kDeep = 100'000;

// Takes a listing too long to keep, holding each write against the expected
// bytes as it comes: every write must be one whole line, flushed before the
// next one.
class ExpectingBuffer final : public std::streambuf {
 public:
  explicit ExpectingBuffer(std::string expected)
      : expected_(std::move(expected)) {}

  // The first way the listing went wrong, or nothing.
  [[nodiscard]] std::optional<std::string> fault() const {
    if (fault_.has_value()) {
      return fault_;
    }
    if (at_ != expected_.size()) {
      return std::to_string(at_) + " bytes written of " +
             std::to_string(expected_.size());
    }
    return std::nullopt;
  }

 protected:
  std::streamsize xsputn(const char_type* s, std::streamsize count) override {
    const std::string_view line(s, static_cast<std::size_t>(count));
    if (fault_.has_value()) {
      return count;
    }
    if (line.empty() || line.find('\n') != line.size() - 1) {
      fault_ = "a write that is not one line";
    } else if (flushedAt_ != at_) {
      fault_ = "a line written before the one before it was flushed";
    } else if (std::string_view(expected_).substr(at_, line.size()) != line) {
      fault_ = "\"" + std::string(line) + "\" written";
    }
    if (fault_.has_value()) {
      *fault_ += " at byte " + std::to_string(at_);
    }
    at_ += line.size();
    return count;
  }

  int_type overflow(int_type ch) override {
    const char_type c = traits_type::to_char_type(ch);
    xsputn(&c, 1);
    return traits_type::not_eof(ch);
  }

  int sync() override {
    if (!fault_.has_value() && flushedAt_ == at_) {
      fault_ = "a flush with no line before it at byte " + std::to_string(at_);
    }
    flushedAt_ = at_;
    return 0;
  }

 private:
  std::string expected_;
  std::size_t at_ = 0;
  std::size_t flushedAt_ = 0;
  std::optional<std::string> fault_;
};

// A chain of `depth` directories, each holding one leaf beside the next
// directory, before it or after it; the leaves come from `leaf(i)`.
std::unique_ptr<Directory> chain(
    int depth, bool leafFirst,
    const std::function<std::unique_ptr<Component>(int)>& leaf) {
  auto root = std::make_unique<Directory>("d", 0);
  Directory* current = root.get();
  for (int i = 0; i < depth; ++i) {
    auto next = std::make_unique<Directory>("d", 0);
    Directory* const inner = next.get();
    if (leafFirst) {
      current->add(leaf(i));
    }
    if (i + 1 < depth) {
      current->add(std::move(next));
    }
    if (!leafFirst) {
      current->add(leaf(i));
    }
    current = inner;
  }
  return root;
}

std::unique_ptr<Component> fileOfOne(int /*i*/) {
  return std::make_unique<File>(1, "f", 1);
}

// What a chain of files of size 1 lists with `showTotal`.
std::string chainListing(int depth, bool fileFirst) {
  std::string listing;
  const std::string_view directoryLine = "|d\n";
  const std::string_view fileLine = "\t|f size: 1\n";
  listing.reserve(static_cast<std::size_t>(depth) *
                  (directoryLine.size() + fileLine.size()));
  for (int i = 0; i < depth; ++i) {
    listing += directoryLine;
    if (fileFirst) {
      listing += fileLine;
    }
  }
  for (int i = 0; !fileFirst && i < depth; ++i) {
    listing += fileLine;
  }
  return listing + "|Total: " + std::to_string(depth) + "\n";
}

// What one deep chain did on its thread.
struct ChainRun {
  std::optional<std::string> fault;
  std::string error;
};

ChainRun listAndDestroyChain(int depth, bool fileFirst) {
  ChainRun run;
  try {
    auto root = chain(depth, fileFirst, fileOfOne);
    {
      ExpectingBuffer expecting(chainListing(depth, fileFirst));
      const tree_harness::CoutTo redirect(expecting);
      root->showTotal();
      run.fault = expecting.fault();
    }
    root.reset();
  } catch (const std::exception& e) {
    run.error = e.what();
  }
  return run;
}

TEST(WalkTest, AChainFarDeeperThanTheStackListsAndGoesOnASmallStack) {
  for (const bool fileFirst : {true, false}) {
    SCOPED_TRACE(fileFirst ? "each file before the next directory"
                           : "each file after the next directory");
    ChainRun run;
    runOnStackOf(kSmallStack,
                 [&] { run = listAndDestroyChain(kDeep, fileFirst); });
    EXPECT_EQ(run.error, "");
    EXPECT_FALSE(run.fault.has_value()) << *run.fault;
  }
}

// Millions of levels, on the small stack and on the main thread's: in an
// optimised build alone (NDEBUG), where this test takes a few seconds; the
// flags check runs the suite as one. A Debug build, the one repeated at every
// stop, takes several times as long (docs/performance.md gives the figures)
// and proves no more than the chain above, so there the test is not built at
// all rather than skipped: a build that skips nothing shows it ran everything
// it has.
#ifdef NDEBUG
TEST(WalkTest, ChainsOfMillionsListAndGoInAnOptimisedBuild) {
  for (const bool fileFirst : {true, false}) {
    SCOPED_TRACE(fileFirst ? "a million, each file before the next directory"
                           : "a million, each file after the next directory");
    ChainRun run;
    runOnStackOf(kSmallStack,
                 [&] { run = listAndDestroyChain(1'000'000, fileFirst); });
    EXPECT_EQ(run.error, "");
    EXPECT_FALSE(run.fault.has_value()) << *run.fault;
  }
  SCOPED_TRACE("three million on the main thread");
  const ChainRun run = listAndDestroyChain(3'000'000, false);
  EXPECT_EQ(run.error, "");
  EXPECT_FALSE(run.fault.has_value()) << *run.fault;
}
#endif  // NDEBUG

// The overflow of a directory half way down: the error names it, comes after
// the lines of everything inside it and before any line of the directories
// around it, and the tree still goes cleanly (the sanitizers see to that).
TEST(WalkTest, AnOverflowHalfWayDownADeepChainStopsThereAndTheTreeStillGoes) {
  constexpr int kDepth = kDeep;
  constexpr int kCulprit = kDepth / 2;
  for (const bool fileFirst : {true, false}) {
    SCOPED_TRACE(fileFirst ? "each file before the next directory"
                           : "each file after the next directory");
    // Every file has size 1 but the culprit's, which fills 32 bits alone.
    const auto leaf = [](int i) -> std::unique_ptr<Component> {
      return std::make_unique<File>(i == kCulprit ? kMax : 1, numbered('f', i),
                                    1);
    };
    std::string expected;
    for (int i = 0; i < kDepth; ++i) {
      expected += "|d\n";
      if (fileFirst) {
        expected += "\t|f" + std::to_string(i) +
                    " size: " + (i == kCulprit ? std::to_string(kMax) : "1") +
                    "\n";
      }
    }
    for (int i = kDepth - 1; !fileFirst && i >= kCulprit; --i) {
      expected += "\t|f" + std::to_string(i) +
                  " size: " + (i == kCulprit ? std::to_string(kMax) : "1") +
                  "\n";
    }
    const std::string message =
        "directory \"d\": total size " +
        std::to_string(std::int64_t{kMax} + kDepth - kCulprit - 1) +
        " does not fit in a signed 32-bit integer";

    ChainRun run;
    runOnStackOf(kSmallStack, [&] {
      auto root = chain(kDepth, fileFirst, leaf);
      ExpectingBuffer expecting(expected);
      {
        const tree_harness::CoutTo redirect(expecting);
        try {
          static_cast<void>(root->show());
        } catch (const std::overflow_error& e) {
          run.error = e.what();
        }
      }
      run.fault = expecting.fault();
      root.reset();
    });
    EXPECT_EQ(run.error, message);
    EXPECT_FALSE(run.fault.has_value()) << *run.fault;
  }
}

// A leaf of a consumer's own that notes its number when it is destroyed.
class Recorder final : public Component {
 public:
  Recorder(int number, std::vector<int>& log)
      : Component("r", 0), number_(number), log_(log) {}
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;
  Recorder(Recorder&&) = delete;
  Recorder& operator=(Recorder&&) = delete;
  ~Recorder() override { log_.push_back(number_); }

  std::int32_t show() override { return 0; }

 private:
  int number_;
  std::vector<int>& log_;
};

TEST(WalkTest, ADeepChainGoesInTheOrderOfTheLeavesOwnDestructors) {
  constexpr int kDepth = kDeep;
  for (const bool leafFirst : {true, false}) {
    SCOPED_TRACE(leafFirst ? "each leaf before the next directory"
                           : "each leaf after the next directory");
    // First to last, each subtree before the next sibling: the leaves go
    // outermost first when each comes before the directory beside it, and
    // innermost first when it comes after.
    std::vector<int> expected;
    expected.reserve(kDepth);
    for (int i = 0; i < kDepth; ++i) {
      expected.push_back(leafFirst ? i : kDepth - 1 - i);
    }
    std::vector<int> log;
    log.reserve(kDepth);
    runOnStackOf(kSmallStack, [&] {
      auto root = chain(kDepth, leafFirst, [&log](int i) {
        return std::make_unique<Recorder>(i, log);
      });
      root.reset();
    });
    EXPECT_TRUE(log == expected)
        << "the first of " << log.size() << " leaves to go was " << log.at(0);
  }
}

}  // namespace
}  // namespace tree
