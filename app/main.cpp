// SPDX-License-Identifier: MIT
// The demonstration: builds a fixed sample tree of three directories and eight
// files, prints its indented listing with the root's total, and waits for a
// key press so that a console window opened for it stays readable.

#include <cstdlib>
#include <iostream>
#include <memory>
#include <utility>

#include "pause/console_pause.h"
#include "tree/directory.h"
#include "tree/file.h"

int main() {
  // Each file sits at its directory's level, so its line is indented as far as
  // the directory's own line; a subdirectory goes one tab further.
  auto top = std::make_unique<tree::Directory>("Top Level", 0);
  auto mid = std::make_unique<tree::Directory>("Mid Level", 1);
  auto bottom = std::make_unique<tree::Directory>("Bottom Level", 2);
  auto photo1 = std::make_unique<tree::File>(2250, "Photo 1", 0);
  auto photo2 = std::make_unique<tree::File>(3242, "Photo 2", 1);
  auto doc1 = std::make_unique<tree::File>(12332, "Doc 1", 2);
  auto doc2 = std::make_unique<tree::File>(122345, "Doc 2", 0);
  auto doc3 = std::make_unique<tree::File>(9392, "Doc 3", 2);
  auto audio1 = std::make_unique<tree::File>(3234, "Audio 1", 1);
  auto audio2 = std::make_unique<tree::File>(13241, "Audio 2", 2);
  auto video1 = std::make_unique<tree::File>(122341431, "Video 1", 1);

  // `add` takes the node itself, so a directory linked into its parent before
  // it has children of its own can still be filled through these references.
  tree::Directory& midLevel = *mid;
  tree::Directory& bottomLevel = *bottom;

  top->add(std::move(mid));
  top->add(std::move(photo1));
  top->add(std::move(doc2));
  midLevel.add(std::move(bottom));
  midLevel.add(std::move(audio1));
  midLevel.add(std::move(video1));
  midLevel.add(std::move(photo2));
  bottomLevel.add(std::move(doc1));
  bottomLevel.add(std::move(doc3));
  bottomLevel.add(std::move(audio2));

  top->showTotal();

  // The listing is the program's whole product: if it could not be written
  // (a full disk, a closed output), say so instead of reporting success, and
  // take no input on behalf of a prompt that cannot be shown.
  if (!std::cout) {
    std::cerr << "tree-demo: error writing the listing to standard output\n";
    return EXIT_FAILURE;
  }
  console_pause::waitForKey();
  if (!std::cout) {
    std::cerr << "tree-demo: error writing the prompt to standard output\n";
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
