// SPDX-License-Identifier: MIT
// Benchmarks of building, destroying and listing trees of a thousand to a
// million files, in four shapes. Each reports its time per node ("per_node")
// and nodes per second; the build benchmark also reports the heap bytes each
// node takes.
//
// Listing is measured three ways: into a buffer that drops everything (the
// library's own cost), through std::cout to /dev/null (what a user pays,
// one flush per line included), and, as the floor that flushing every line
// sets, the same lines written to /dev/null with one write(2) each. Between
// the last two, the same ready-made lines written through std::cout, one
// piece and one flush each, show what the standard stream itself costs.

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/discard_buffer.h"
#include "bench/stdout_to_null.h"
#include "bench/tree_shapes.h"
#include "harness/cout_to.h"
#include "tree/directory.h"

namespace tree_bench {
namespace {

constexpr std::int64_t kLargestTree = 1'000'000;

std::size_t heapInUse() {
  const struct mallinfo2 info = ::mallinfo2();
  return info.uordblks + info.hblkhd;
}

void reportPerNode(benchmark::State& state, std::int64_t nodes) {
  state.SetItemsProcessed(state.iterations() * nodes);
  state.counters["per_node"] =
      benchmark::Counter(static_cast<double>(nodes),
                         benchmark::Counter::kIsIterationInvariantRate |
                             benchmark::Counter::kInvert);
}

void build(benchmark::State& state, Shape shape) {
  const std::int64_t files = state.range(0);
  const std::int64_t nodes = nodeCount(shape, files);
  {
    const std::size_t before = heapInUse();
    auto tree = buildTree(shape, files);
    const std::size_t after = heapInUse();
    state.counters["bytes_per_node"] =
        static_cast<double>(after - before) / static_cast<double>(nodes);
  }
  for (auto _ : state) {
    auto tree = buildTree(shape, files);
    benchmark::DoNotOptimize(tree.get());
    state.PauseTiming();
    tree.reset();
    state.ResumeTiming();
  }
  reportPerNode(state, nodes);
}

// Destroys a tree of `shape` an iteration; building it is not timed.
void destroy(benchmark::State& state, Shape shape) {
  for (auto _ : state) {
    state.PauseTiming();
    auto tree = buildTree(shape, state.range(0));
    state.ResumeTiming();
    tree.reset();
  }
  reportPerNode(state, nodeCount(shape, state.range(0)));
}

// Lists a tree of `shape` once an iteration, wherever std::cout points.
void listEachIteration(benchmark::State& state, Shape shape) {
  const auto tree = buildTree(shape, state.range(0));
  for (auto _ : state) {
    tree->showTotal();
  }
  reportPerNode(state, nodeCount(shape, state.range(0)));
}

void listDiscarded(benchmark::State& state, Shape shape) {
  DiscardBuffer discard;
  const tree_harness::CoutTo redirect(discard);
  listEachIteration(state, shape);
}

void listToDevNull(benchmark::State& state, Shape shape) {
  const StdoutToNull redirect;
  listEachIteration(state, shape);
}

void writePerLine(benchmark::State& state, Shape shape) {
  const std::vector<std::string> lines =
      listingLines(*buildTree(shape, state.range(0)));
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  for (auto _ : state) {
    for (const std::string& line : lines) {
      benchmark::DoNotOptimize(::write(null, line.data(), line.size()));
    }
  }
  ::close(null);
  reportPerNode(state, nodeCount(shape, state.range(0)));
}

// The same lines, ready made, each handed to std::cout in one piece and
// flushed: what the standard stream itself adds to the write-per-line floor.
void coutWritePerLine(benchmark::State& state, Shape shape) {
  const std::vector<std::string> lines =
      listingLines(*buildTree(shape, state.range(0)));
  const StdoutToNull redirect;
  for (auto _ : state) {
    for (const std::string& line : lines) {
      std::cout.write(line.data(), static_cast<std::streamsize>(line.size()));
      std::cout.flush();
    }
  }
  reportPerNode(state, nodeCount(shape, state.range(0)));
}

void registerAll() {
  using Body = std::function<void(benchmark::State&, Shape)>;
  const std::vector<std::pair<std::string, Body>> bodies = {
      {"build", build},
      {"destroy", destroy},
      {"list_discarded", listDiscarded},
      {"list_cout_devnull", listToDevNull},
      {"cout_write_per_line", coutWritePerLine},
      {"write_per_line", writePerLine},
  };
  for (const Shape shape :
       {Shape::kWide, Shape::kBalanced, Shape::kBushy, Shape::kChain}) {
    for (const auto& [name, body] : bodies) {
      const std::string full = name + "/" + std::string(shapeName(shape));
      benchmark::RegisterBenchmark(full.c_str(), body, shape)
          ->RangeMultiplier(10)
          ->Range(1000, kLargestTree)
          ->Unit(benchmark::kMillisecond);
    }
  }
}

}  // namespace
}  // namespace tree_bench

int main(int argc, char** argv) {
  tree_bench::registerAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
