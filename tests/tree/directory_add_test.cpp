// SPDX-License-Identifier: MIT
// What `Directory::add` says when it refuses a child: a consumer building a
// tree from outside input learns from the message alone which directory was
// given the null child.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tree/directory.h"

namespace tree {
namespace {

// Names of every kind a directory may carry: a plain one, one with blanks
// and quotes, one far longer than any buffer, and one of bytes that are no
// printable characters.
TEST(DirectoryAddTest, RefusingANullChildNamesTheDirectory) {
  struct Case {
    std::string label;
    std::string name;
  };
  const std::vector<Case> cases = {
      {"a word", "Music"},
      {"blanks and quotes", "say \"Top Level\""},
      {"a thousand characters", std::string(1000, 'x')},
      {"control and high bytes", "\x01\t\x7f\xff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Directory dir(c.name, 2);
    try {
      dir.add(nullptr);
      ADD_FAILURE() << "no invalid_argument";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace tree
