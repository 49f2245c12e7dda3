// SPDX-License-Identifier: MIT
// The listing that tree-demo prints, without its wait for a key: three nested
// directories and eight files, built from the innermost directory out, then
// listed with the total.

#include <memory>
#include <utility>

#include <tree/directory.h>
#include <tree/file.h>

int main() {
  // [listing]
  auto bottom = std::make_unique<tree::Directory>("Bottom Level", 2);
  bottom->add(std::make_unique<tree::File>(12332, "Doc 1", 2));
  bottom->add(std::make_unique<tree::File>(9392, "Doc 3", 2));
  bottom->add(std::make_unique<tree::File>(13241, "Audio 2", 2));

  auto mid = std::make_unique<tree::Directory>("Mid Level", 1);
  mid->add(std::move(bottom));
  mid->add(std::make_unique<tree::File>(3234, "Audio 1", 1));
  mid->add(std::make_unique<tree::File>(122341431, "Video 1", 1));
  mid->add(std::make_unique<tree::File>(3242, "Photo 2", 1));

  tree::Directory top("Top Level", 0);
  top.add(std::move(mid));
  top.add(std::make_unique<tree::File>(2250, "Photo 1", 0));
  top.add(std::make_unique<tree::File>(122345, "Doc 2", 0));
  top.showTotal();
  // [listing]
}
