// SPDX-License-Identifier: MIT
// -----------------------------------------------------------------------------
// File: tree/component.h
// -----------------------------------------------------------------------------
//
// This header defines `tree::Component`, the abstract node of the part-whole
// tree. Files and directories are both components, so a directory can hold and
// list its children without knowing which kind each one is.
//
// Every node carries a display name and a nesting level. The level decides
// only how far the node's lines are indented: it is given at construction and
// is never derived from where the node sits in the tree. Every line a node
// writes opens with its listing prefix: one tab per positive level, then "|".
//
// Example:
//
//   tree::File doc(12332, "Doc 1", 2);
//   doc.getPrefix();  // "\t\t|"
//   doc.show();       // writes "\t\t|Doc 1 size: 12332\n", returns 12332

#ifndef TREE_COMPONENT_H_
#define TREE_COMPONENT_H_

#include <cstdint>
#include <string>
#include <utility>

#include "tree/tree_export.h"

namespace tree {

// Component
//
// The common base of every node. A node is always handled through a pointer
// to `Component`, and a directory destroys its children through one, hence the
// virtual destructor. Copying or moving a node would slice it or leave a
// directory's child half-formed, so neither is allowed.
//
// A node's name, level and prefix are fixed once its constructor returns;
// `getName` and `getPrefix` hand out copies that the caller may change freely.
class TREE_EXPORT Component {
 public:
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  Component(Component&&) = delete;
  Component& operator=(Component&&) = delete;
  virtual ~Component() = default;

  [[nodiscard]] std::string getName() const { return name_; }
  [[nodiscard]] std::string getPrefix() const { return prefix_; }

  // Writes this node's part of the listing to `std::cout`, flushing after
  // every line, and returns the node's size. Each line opens with the prefix.
  virtual std::int32_t show() = 0;

 protected:
  Component(std::string name, std::int32_t level)
      : name_(std::move(name)), level_(level) {
    buildPrefix();
  }

 private:
  // Appends the indentation to `prefix_`; runs once, from the constructor,
  // after `level_` is stored. The comparison is signed, so a level of zero or
  // below gives the bar alone.
  void buildPrefix() {
    for (std::int32_t i = 0; i < level_; ++i) {
      prefix_ += '\t';
    }
    prefix_ += '|';
  }

  std::string name_;
  std::int32_t level_;
  std::string prefix_;
};

}  // namespace tree

#endif  // TREE_COMPONENT_H_
