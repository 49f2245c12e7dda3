// SPDX-License-Identifier: MIT
// Random trees held against the model of tests/tree_model.h: wide, deep and
// mixed shapes, levels from far negative to about a hundred, sizes around 0
// and around the 32-bit limits, and names of arbitrary bytes.
//
// The trees come from a fixed seed, so every run tries the same ones;
// --gtest_random_seed=N tries others. A failure names the seed and the tree,
// and that seed brings the same tree back.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/bounds.h"
#include "tests/tree/model_check.h"
#include "tests/tree/tree_model.h"

namespace tree_test {
namespace {

constexpr std::uint32_t kDefaultSeed = 20261222;
constexpr int kTrees = 400;

// Draws from std::minstd_rand, whose sequence the standard fixes, with
// arithmetic of its own: the standard's distributions differ between
// libraries, and the same seed must give the same trees everywhere.
class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}

  // A number in [lo, hi]; the slight bias of the modulo does not matter here.
  std::int64_t between(std::int64_t lo, std::int64_t hi) {
    const auto span = static_cast<std::uint64_t>(hi - lo) + 1;
    const std::uint64_t wide =
        (static_cast<std::uint64_t>(engine_()) << 31U) ^ engine_();
    return lo + static_cast<std::int64_t>(wide % span);
  }

  // True `percent` times in a hundred.
  bool percent(int percent) { return between(1, 100) <= percent; }

  template <typename T>
  const T& pick(const std::vector<T>& choices) {
    return choices[static_cast<std::size_t>(
        between(0, static_cast<std::int64_t>(choices.size()) - 1))];
  }

 private:
  std::minstd_rand engine_;
};

// How the sizes of one tree are drawn.
enum class Sizes {
  kSmall,       // Around 0: no sum can leave 32 bits.
  kExtremes,    // Around 0 and around both limits, mixed.
  kCancelling,  // Pairs near opposite limits: partial sums leave 32 bits and
                // come back.
};

std::int32_t nearLimit(Random& random, bool upper) {
  const auto offset = static_cast<std::int32_t>(random.between(0, 3));
  return upper ? kMax - offset : kMin + offset;
}

std::int32_t size(Random& random, Sizes sizes) {
  if (sizes == Sizes::kSmall || random.percent(40)) {
    return static_cast<std::int32_t>(random.between(-3, 3));
  }
  if (random.percent(20)) {
    return static_cast<std::int32_t>(random.between(kMin, kMax));
  }
  return nearLimit(random, random.percent(50));
}

std::int32_t level(Random& random) {
  // Mostly the shallow levels of real listings, so that many trees fit in
  // the test's time; now and then up to a hundred.
  if (random.percent(75)) {
    return static_cast<std::int32_t>(random.between(-3, 8));
  }
  if (random.percent(60)) {
    return static_cast<std::int32_t>(random.between(9, 100));
  }
  // A prefix holds one tab per level, so the upper extreme would cost 2 GiB
  // per node; below zero nothing is built, however far.
  const std::vector<std::int32_t> farBelow = {kMin, kMin + 1, -1000000};
  return random.pick(farBelow);
}

std::string name(Random& random) {
  const auto length = static_cast<std::size_t>(random.between(0, 12));
  std::string text;
  if (random.percent(50)) {
    for (std::size_t i = 0; i < length; ++i) {
      text += static_cast<char>(random.between('a', 'z'));
    }
    return text;
  }
  // Any byte, with the ones that could confuse a listing over-represented.
  const std::vector<char> tricky = {'\0', '\n', '\t', '|', ' ', '"'};
  for (std::size_t i = 0; i < length; ++i) {
    text += random.percent(30) ? random.pick(tricky)
                               : static_cast<char>(static_cast<unsigned char>(
                                     random.between(0, 255)));
  }
  return text;
}

ModelNode file(Random& random, Sizes sizes) {
  return {name(random), level(random), size(random, sizes), {}};
}

ModelNode directory(Random& random) {
  return {name(random), level(random), std::nullopt, {}};
}

// Adds files to `dir`, in pairs of opposite extremes when the sizes cancel.
void addFiles(Random& random, Sizes sizes, ModelNode& dir, std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) {
    dir.children.push_back(file(random, sizes));
    if (sizes == Sizes::kCancelling) {
      const std::int32_t first = *dir.children.back().size;
      ModelNode partner = file(random, sizes);
      partner.size = first == kMin ? kMax : -first;
      dir.children.push_back(partner);
    }
  }
}

// Hundreds of children in one directory, some of them empty directories.
ModelNode wide(Random& random, Sizes sizes) {
  ModelNode root = directory(random);
  const std::int64_t count = random.between(100, 400);
  for (std::int64_t i = 0; i < count; ++i) {
    if (random.percent(10)) {
      root.children.push_back(directory(random));
    } else {
      addFiles(random, sizes, root, 1);
    }
  }
  return root;
}

// A few hundred directories, each inside the one before, with a file or two
// beside each.
ModelNode deep(Random& random, Sizes sizes, std::int64_t depth) {
  ModelNode node = directory(random);
  if (depth > 0) {
    const bool before = random.percent(50);
    if (before) {
      addFiles(random, sizes, node, random.between(0, 2));
    }
    node.children.push_back(deep(random, sizes, depth - 1));
    if (!before) {
      addFiles(random, sizes, node, random.between(0, 2));
    }
  }
  return node;
}

// Directories of any width up to a few levels down.
ModelNode mixed(Random& random, Sizes sizes, int depth, int& budget) {
  ModelNode node = directory(random);
  const std::int64_t count = random.between(0, 8);
  for (std::int64_t i = 0; i < count && budget > 0; ++i, --budget) {
    if (depth < 6 && random.percent(30)) {
      node.children.push_back(mixed(random, sizes, depth + 1, budget));
    } else {
      addFiles(random, sizes, node, 1);
    }
  }
  return node;
}

ModelNode randomTree(Random& random, Sizes sizes) {
  switch (random.between(0, 3)) {
    case 0:
      return wide(random, sizes);
    case 1:
      return deep(random, sizes, random.between(100, 300));
    default: {
      int budget = 120;
      return mixed(random, sizes, 0, budget);
    }
  }
}

std::uint32_t baseSeed() {
  const std::int32_t flag = GTEST_FLAG_GET(random_seed);
  return flag != 0 ? static_cast<std::uint32_t>(flag) : kDefaultSeed;
}

TEST(PropertyTest, RandomTreesListAndSumAsTheModelSays) {
  const std::uint32_t seed = baseSeed();
  Random random(seed);
  const std::vector<Sizes> regimes = {Sizes::kSmall, Sizes::kExtremes,
                                      Sizes::kCancelling};
  int overflowing = 0;
  for (int i = 0; i < kTrees; ++i) {
    const ModelNode root = randomTree(random, random.pick(regimes));
    // Mostly the whole tree's total; now and then one subtree on its own, or
    // a tree shown twice.
    const std::size_t directories = directoryCount(root);
    std::vector<Check> checks = {{Action::kShowTotal, 0}};
    if (random.percent(30)) {
      checks.push_back({Action::kShowTotalTwice, 0});
    }
    if (directories > 1 && random.percent(40)) {
      const auto subtree = static_cast<std::size_t>(
          random.between(1, static_cast<std::int64_t>(directories) - 1));
      checks.push_back(
          {random.percent(50) ? Action::kShow : Action::kShowTotal, subtree});
    }
    overflowing += expectShowTotal(root).overflow.has_value() ? 1 : 0;
    for (const Check& check : checks) {
      const std::optional<std::string> difference =
          compareWithModel(root, check);
      ASSERT_FALSE(difference.has_value())
          << "seed " << seed << ", tree " << i << " (" << describe(root)
          << "), directory " << check.directory << ": " << *difference;
    }
  }
  // The trees must try both outcomes to be worth their time.
  EXPECT_GT(overflowing, kTrees / 10);
  EXPECT_LT(overflowing, kTrees * 9 / 10);
}

TEST(PropertyTest, RandomTreesAreDestroyedAsTheModelSays) {
  const std::uint32_t seed = baseSeed();
  Random random(seed + 1);
  for (int i = 0; i < kTrees / 4; ++i) {
    const ModelNode root = randomTree(random, Sizes::kSmall);
    const std::optional<std::string> difference = compareDestruction(root);
    ASSERT_FALSE(difference.has_value())
        << "seed " << seed << ", tree " << i << " (" << describe(root)
        << "): " << *difference;
  }
}

}  // namespace
}  // namespace tree_test
