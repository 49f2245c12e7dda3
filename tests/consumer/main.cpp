// SPDX-License-Identifier: MIT
// A program of another project that builds on the tree library: a small music
// folder, listed with its total.

#include <memory>
#include <utility>

#include <tree/directory.h>
#include <tree/file.h>

int main() {
  tree::Directory music("Music", 0);
  auto album = std::make_unique<tree::Directory>("Album", 1);
  album->add(std::make_unique<tree::File>(4200, "Track 1", 1));
  album->add(std::make_unique<tree::File>(3900, "Track 2", 1));
  music.add(std::move(album));
  music.add(std::make_unique<tree::File>(120, "cover.jpg", 0));
  music.showTotal();
}
