// SPDX-License-Identifier: MIT
// -----------------------------------------------------------------------------
// File: tests/tree/destruction_probe.h
// -----------------------------------------------------------------------------
//
// This header defines `DestructionProbe`, a test node that notes its name in a
// log when it is destroyed, so that a test can see in which order a directory
// lets its children go.

#ifndef TESTS_TREE_DESTRUCTION_PROBE_H_
#define TESTS_TREE_DESTRUCTION_PROBE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tree/component.h"

namespace tree_test {

// DestructionProbe
//
// A leaf that shows nothing and has size 0; only its destruction counts. The
// log must outlive the probe.
class DestructionProbe final : public tree::Component {
 public:
  DestructionProbe(std::string name, std::vector<std::string>& log);
  DestructionProbe(const DestructionProbe&) = delete;
  DestructionProbe& operator=(const DestructionProbe&) = delete;
  DestructionProbe(DestructionProbe&&) = delete;
  DestructionProbe& operator=(DestructionProbe&&) = delete;
  ~DestructionProbe() override;

  std::int32_t show() override;

 private:
  std::vector<std::string>& log_;
};

}  // namespace tree_test

#endif  // TESTS_TREE_DESTRUCTION_PROBE_H_
