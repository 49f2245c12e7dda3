// SPDX-License-Identifier: MIT
// Builds a tree from lines on standard input, one file a line: its size, one
// blank, and its path, with "/" between the folders,
//
//   4200 Music/Album/Track 1
//   120 Music/cover.jpg
//
// and lists it under a root named ".", each folder one tab further in than
// the folder holding it, and each file as far as its folder. A folder is
// listed where its first file is read. Empty lines are passed over; any other
// line not of that form ends the program with a message and status 1, before
// anything is listed. So does a total too large for the sizes' 32 bits, after
// the lines already listed.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <tree/directory.h>
#include <tree/file.h>

namespace {

// One line of input: the file's size, and its path split into its parts, the
// folders first and the file's name last.
struct Entry {
  std::int32_t size = 0;
  std::vector<std::string> parts;
};

// The line's entry, or nothing when it is not "<size> <path>" with no empty
// part in the path.
std::optional<Entry> parseLine(const std::string& line) {
  std::istringstream in(line);
  Entry entry;
  if (!(in >> entry.size) || in.get() != ' ') {
    return std::nullopt;
  }
  std::string part;
  while (std::getline(in, part, '/')) {
    if (part.empty()) {
      return std::nullopt;
    }
    entry.parts.push_back(part);
  }
  if (entry.parts.empty() || line.back() == '/') {
    return std::nullopt;
  }
  return entry;
}

}  // namespace

int main() {
  // [build]
  tree::Directory root(".", 0);
  // The folders made so far, by their path. The tree owns them; this only
  // finds them again when a later line names them.
  std::map<std::string, tree::Directory*, std::less<>> folders;
  std::string line;
  for (int number = 1; std::getline(std::cin, line); ++number) {
    if (line.empty()) {
      continue;
    }
    const std::optional<Entry> entry = parseLine(line);
    if (!entry) {
      std::cerr << "from_lines: line " << number
                << " is not \"<size> <path>\": " << line << '\n';
      return EXIT_FAILURE;
    }
    tree::Directory* folder = &root;
    std::string path;
    std::int32_t level = 1;
    for (std::size_t i = 0; i + 1 < entry->parts.size(); ++i, ++level) {
      path += entry->parts[i] + '/';
      auto found = folders.find(path);
      if (found == folders.end()) {
        auto made = std::make_unique<tree::Directory>(entry->parts[i], level);
        found = folders.emplace(path, made.get()).first;
        folder->add(std::move(made));
      }
      folder = found->second;
    }
    folder->add(std::make_unique<tree::File>(entry->size, entry->parts.back(),
                                             level - 1));
  }
  // [build]

  try {
    root.showTotal();
  } catch (const std::overflow_error& error) {
    std::cerr << "from_lines: " << error.what() << '\n';
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
