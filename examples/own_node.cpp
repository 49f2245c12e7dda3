// SPDX-License-Identifier: MIT
// A node type of the program's own beside the library's: a link, listed with
// the path it leads to. A directory holds it, lists it and destroys it like
// any other child, through `tree::Component`.

#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <utility>

#include <tree/component.h>
#include <tree/directory.h>
#include <tree/file.h>

namespace {

// [link]
// A link to another entry. It takes no space of its own, so it adds nothing
// to its directory's total.
class Link final : public tree::Component {
 public:
  Link(std::string name, std::string target, std::int32_t level)
      : Component(std::move(name), level), target_(std::move(target)) {}

  // Like every node's, its line opens with its prefix and is flushed as soon
  // as it is written; the value returned is its size.
  std::int32_t show() override {
    std::cout << getPrefix() << getName() << " -> " << target_ << '\n'
              << std::flush;
    return 0;
  }

 private:
  std::string target_;
};
// [link]

}  // namespace

int main() {
  tree::Directory music("Music", 0);
  auto album = std::make_unique<tree::Directory>("Album", 1);
  album->add(std::make_unique<tree::File>(4200, "Track 1", 2));
  album->add(std::make_unique<tree::File>(3900, "Track 2", 2));
  music.add(std::move(album));
  music.add(std::make_unique<Link>("Latest", "Album/Track 2", 1));
  music.showTotal();
}
