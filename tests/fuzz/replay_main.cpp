// SPDX-License-Identifier: MIT
// The entry point of tree_fuzz where libFuzzer is not linked in: runs the
// fuzz target once on each input file named on the command line, or on every
// file in a named directory, as libFuzzer does with `-runs=0`. Arguments that
// start with '-' are libFuzzer's options and are skipped. Fails when it finds
// no input at all, so that a missing corpus cannot pass for a clean one.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <span>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size);

int main(int argc, char** argv) {
  const std::span<char*> args(argv, static_cast<std::size_t>(argc));
  std::vector<std::filesystem::path> inputs;
  for (const char* arg : args.subspan(1)) {
    if (std::string_view(arg).starts_with('-')) {
      continue;
    }
    const std::filesystem::path path(arg);
    if (std::filesystem::is_directory(path)) {
      for (const auto& entry : std::filesystem::directory_iterator(path)) {
        if (entry.is_regular_file()) {
          inputs.push_back(entry.path());
        }
      }
    } else {
      inputs.push_back(path);
    }
  }
  std::sort(inputs.begin(), inputs.end());
  for (const auto& input : inputs) {
    std::ifstream in(input, std::ios::binary);
    if (!in) {
      std::cerr << "tree_fuzz: cannot read " << input << '\n';
      return EXIT_FAILURE;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  if (inputs.empty()) {
    std::cerr << "tree_fuzz: no inputs\n";
    return EXIT_FAILURE;
  }
  std::cout << "tree_fuzz: " << inputs.size()
            << " inputs replayed, no difference from the model\n";
  return EXIT_SUCCESS;
}
