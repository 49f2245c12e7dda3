// SPDX-License-Identifier: MIT
#include "tests/tree/node_without_rtti.h"

#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tree/component.h"

namespace tree_test {
namespace {

// Built with -fno-rtti (tests/tree/CMakeLists.txt): the class's table of
// virtual functions, emitted here only, carries no type information.
class PlainNode final : public tree::Component {
 public:
  PlainNode(std::string name, std::int32_t level, std::int32_t size,
            std::vector<std::string>& gone)
      : Component(std::move(name), level), size_(size), gone_(gone) {}
  // Copies and moves are ruled out because each object logs its name when destroyed, so a second
  // one would add an extra entry to `gone_`.
  PlainNode(const PlainNode&) = delete;
  PlainNode& operator=(const PlainNode&) = delete;
  PlainNode(PlainNode&&) = delete;
  PlainNode& operator=(PlainNode&&) = delete;
  // Declared here and defined outside the class: under the common Itanium C++ ABI, the first
  // virtual function that is not inline decides which source emits the table of virtual functions.
  ~PlainNode() override;

  std::int32_t show() override;

 private:
  std::int32_t size_;
  std::vector<std::string>& gone_;
};

// The base part is destroyed after this body has run, so `getName()` still works here.
PlainNode::~PlainNode() { gone_.push_back(getName()); }

std::int32_t PlainNode::show() {
  std::cout << getPrefix() << "plain " << getName() << " size: " << size_
            << '\n'
            << std::flush;
  return size_;
}

}  // namespace

std::unique_ptr<tree::Component> makeNodeWithoutRtti(
    std::string name, std::int32_t level, std::int32_t size,
    std::vector<std::string>& gone) {
  return std::make_unique<PlainNode>(std::move(name), level, size, gone);
}

}  // namespace tree_test
