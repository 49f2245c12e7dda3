// SPDX-License-Identifier: MIT
// tree-chain-depth: finds the deepest chain of nested directories that a
// build of the tree library can list and destroy on a default 8 MiB stack.
//
// Listing and destroying a directory both recurse into its children, so a
// chain's depth is bounded by the stack. Each depth is tried in a child
// process of its own, started afresh with an 8 MiB stack limit and its
// listing sent to /dev/null; a crash there is the answer "too deep", not a
// failure of this tool. The search doubles the depth until a try fails, then
// bisects.
//
// Usage: tree-chain-depth             prints the deepest depth that works
//        tree-chain-depth --try N     lists and destroys one chain of depth N

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <span>
#include <string>
#include <string_view>

#include "bench/tree_shapes.h"

namespace {

constexpr rlim_t kStackLimit = rlim_t{8} * 1024 * 1024;

// A chain of `depth` directories below the root, each holding one file.
int tryDepth(std::int64_t depth) {
  auto tree = tree_bench::buildTree(tree_bench::Shape::kChain, depth);
  tree->showTotal();
  tree.reset();
  return std::cout ? EXIT_SUCCESS : EXIT_FAILURE;
}

// Runs `self --try depth` with an 8 MiB stack; true if it ended normally.
// `self` is the name this program was started by, looked up as the shell
// looked it up.
bool works(const char* self, std::int64_t depth) {
  const pid_t pid = ::fork();
  if (pid < 0) {
    std::perror("fork");
    std::exit(EXIT_FAILURE);
  }
  if (pid == 0) {
    // The main thread's stack is sized from the limit at exec, so the limit is
    // set first and the child starts over.
    const rlimit limit{kStackLimit, kStackLimit};
    const int null = ::open("/dev/null", O_WRONLY);
    if (::setrlimit(RLIMIT_STACK, &limit) != 0 || null < 0 ||
        ::dup2(null, STDOUT_FILENO) < 0 || ::dup2(null, STDERR_FILENO) < 0) {
      ::_exit(126);
    }
    const std::string arg = std::to_string(depth);
    ::execlp(self, self, "--try", arg.c_str(), nullptr);
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) {
    std::perror("waitpid");
    std::exit(EXIT_FAILURE);
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) >= 126) {
    std::cerr << "tree-chain-depth: could not start a try\n";
    std::exit(EXIT_FAILURE);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<char*> args(argv, static_cast<std::size_t>(argc));
  if (args.size() == 3 && std::string_view(args[1]) == "--try") {
    return tryDepth(std::stoll(args[2]));
  }
  if (args.size() != 1) {
    std::cerr << "usage: tree-chain-depth [--try DEPTH]\n";
    return EXIT_FAILURE;
  }
  const char* self = args[0];
  std::int64_t good = 0;
  std::int64_t bad = 1024;
  while (works(self, bad)) {
    good = bad;
    bad *= 2;
  }
  while (bad - good > 1) {
    const std::int64_t middle = good + (bad - good) / 2;
    if (works(self, middle)) {
      good = middle;
    } else {
      bad = middle;
    }
  }
  std::cout << "deepest chain listed and destroyed on an 8 MiB stack: " << good
            << " directories\n";
  return EXIT_SUCCESS;
}
