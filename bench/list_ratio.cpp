// SPDX-License-Identifier: MIT
// tree-list-ratio: how the listing compares with its two floors, measured in
// interleaved rounds on one tree.
//
// Each round times three ways of writing the same lines to /dev/null, one
// write(2) per line in all three:
//
//   L  the library's listing, `showTotal()`;
//   S  the same lines, ready-made, each through `std::cout.write` and then
//      `flush`: the floor the listing cannot go under while it writes
//      through the stream and flushes every line;
//   F  the same lines, ready-made, each with one `::write(2)`: the floor that
//      one system call per line sets.
//
// The order of the three turns from round to round, and each ratio is taken
// within its round: on a shared machine the absolute times move by 10% and
// more from one moment to the next, while the ratio of two runs made side by
// side holds still. The report gives, per shape, the median time a line of
// each, and the median and range of L/S, L/F and S/F over the rounds.
//
// Usage: tree-list-ratio [ROUNDS [FILES]]   (15 rounds of 1,000,000 files)

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iomanip>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "bench/stdout_to_null.h"
#include "bench/tree_shapes.h"
#include "tree/directory.h"

namespace tree_bench {
namespace {

constexpr std::int64_t kDefaultRounds = 15;
constexpr std::int64_t kDefaultFiles = 1'000'000;

// The median, least and greatest of a set of samples.
struct Spread {
  double median;
  double least;
  double greatest;
};

Spread spreadOf(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  const std::size_t n = samples.size();
  const double median =
      n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
  return {median, samples.front(), samples.back()};
}

// The time `body` takes, in nanoseconds.
double nanosecondsOf(const std::function<void()>& body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  const auto stop = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(stop - start).count();
}

// One round's time a line for L, S and F, in that order.
using Round = std::array<double, 3>;

void report(Shape shape, std::int64_t files, const std::vector<Round>& rounds) {
  std::vector<double> l;
  std::vector<double> s;
  std::vector<double> f;
  std::vector<double> ls;
  std::vector<double> lf;
  std::vector<double> sf;
  for (const Round& round : rounds) {
    l.push_back(round[0]);
    s.push_back(round[1]);
    f.push_back(round[2]);
    ls.push_back(round[0] / round[1]);
    lf.push_back(round[0] / round[2]);
    sf.push_back(round[1] / round[2]);
  }
  std::cout << std::fixed << shapeName(shape) << ", " << files << " files, "
            << rounds.size()
            << " rounds, ns a line (median):" << std::setprecision(1) << " L "
            << spreadOf(l).median << ", S " << spreadOf(s).median << ", F "
            << spreadOf(f).median << '\n';
  const auto line = [](const char* name, const Spread& spread) {
    std::cout << "  " << name << " median " << std::setprecision(3)
              << spread.median << ", range " << spread.least << " to "
              << spread.greatest << '\n';
  };
  line("L/S", spreadOf(ls));
  line("L/F", spreadOf(lf));
  line("S/F", spreadOf(sf));
}

void measure(Shape shape, std::int64_t files, std::int64_t roundCount) {
  const auto tree = buildTree(shape, files);
  const std::vector<std::string> lines = listingLines(*tree);
  const auto perLine = static_cast<double>(lines.size());

  const std::function<void()> listing = [&tree] { tree->showTotal(); };
  const std::function<void()> stream = [&lines] {
    for (const std::string& line : lines) {
      std::cout.write(line.data(), static_cast<std::streamsize>(line.size()));
      std::cout.flush();
    }
  };
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const std::function<void()> floor = [&lines, null] {
    for (const std::string& line : lines) {
      if (::write(null, line.data(), line.size()) < 0) {
        std::abort();
      }
    }
  };
  const std::array<const std::function<void()>*, 3> bodies = {&listing, &stream,
                                                              &floor};

  std::vector<Round> rounds;
  {
    const StdoutToNull redirect;
    // One round unmeasured, so that every page of the tree and of the lines
    // has been touched before the first timed one.
    for (const auto* body : bodies) {
      (*body)();
    }
    for (std::int64_t r = 0; r < roundCount; ++r) {
      Round round{};
      for (std::size_t i = 0; i < bodies.size(); ++i) {
        const std::size_t which =
            (i + static_cast<std::size_t>(r)) % bodies.size();
        round.at(which) = nanosecondsOf(*bodies.at(which)) / perLine;
      }
      rounds.push_back(round);
    }
  }
  ::close(null);
  if (!std::cout) {
    std::cerr << "tree-list-ratio: writing to /dev/null failed\n";
    std::exit(EXIT_FAILURE);
  }
  report(shape, files, rounds);
}

}  // namespace
}  // namespace tree_bench

int main(int argc, char** argv) {
  const std::span<char*> args(argv, static_cast<std::size_t>(argc));
  if (args.size() > 3) {
    std::cerr << "usage: tree-list-ratio [ROUNDS [FILES]]\n";
    return EXIT_FAILURE;
  }
  const std::int64_t rounds =
      args.size() > 1 ? std::stoll(args[1]) : tree_bench::kDefaultRounds;
  const std::int64_t files =
      args.size() > 2 ? std::stoll(args[2]) : tree_bench::kDefaultFiles;
  if (rounds < 1 || files < 0) {
    std::cerr << "tree-list-ratio: ROUNDS must be positive and FILES not "
                 "negative\n";
    return EXIT_FAILURE;
  }
  for (const auto shape :
       {tree_bench::Shape::kWide, tree_bench::Shape::kBalanced,
        tree_bench::Shape::kBushy}) {
    tree_bench::measure(shape, files, rounds);
  }
  return EXIT_SUCCESS;
}
