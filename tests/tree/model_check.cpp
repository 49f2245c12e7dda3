// SPDX-License-Identifier: MIT
#include "tests/tree/model_check.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/cout_capture.h"
#include "tests/tree/destruction_probe.h"
#include "tests/tree/tree_model.h"
#include "tree/component.h"
#include "tree/directory.h"
#include "tree/file.h"

namespace tree_test {
namespace {

// The library's tree, with the directories in pre-order beside the models
// they were built from.
struct Built {
  // Owns every node of the tree, so the pointers in `directories` dangle once this is reset.
  std::unique_ptr<tree::Directory> root;
  std::vector<tree::Directory*> directories;
  // Runs in step with `directories`: one index means the same directory in both. These point into
  // the caller's model, which must outlive them.
  std::vector<const ModelNode*> models;
};

// Makes a leaf for a file of the model.
using LeafMaker =
    std::function<std::unique_ptr<tree::Component>(const ModelNode&)>;

// Records a directory before going into its children, which gives the pre-order that
// `Check::directory` counts in: a root holding `a` (with `b` inside) and then `c` is recorded as
// root 0, a 1, b 2, c 3.
std::unique_ptr<tree::Directory> buildDirectory(const ModelNode& model,
                                                const LeafMaker& makeLeaf,
                                                Built& built) {
  auto directory = std::make_unique<tree::Directory>(model.name, model.level);
  built.directories.push_back(directory.get());
  built.models.push_back(&model);
  for (const ModelNode& child : model.children) {
    if (child.isFile()) {
      directory->add(makeLeaf(child));
    } else {
      directory->add(buildDirectory(child, makeLeaf, built));
    }
  }
  return directory;
}

Built build(const ModelNode& root, const LeafMaker& makeLeaf) {
  Built built;
  built.root = buildDirectory(root, makeLeaf, built);
  return built;
}

std::unique_ptr<tree::Component> makeFile(const ModelNode& model) {
  return std::make_unique<tree::File>(*model.size, model.name, model.level);
}

// Bytes as a reader can see them: controls and non-ASCII bytes escaped.
std::string visible(std::string_view bytes) {
  static constexpr std::string_view kHex = "0123456789abcdef";
  std::string text;
  for (const char c : bytes) {
    // A plain `char` may be signed, which would make bytes from 0x80 up negative and put the index
    // into `kHex` out of range.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      text += "\\n";
    } else if (c == '\t') {
      text += "\\t";
    } else if (c == '\\') {
      text += "\\\\";
    } else if (byte < 0x20 || byte >= 0x7f) {
      text += "\\x";
      text += kHex[byte >> 4U];
      text += kHex[byte & 0xfU];
    } else {
      text += c;
    }
  }
  return text;
}

// Where two outputs first part, with a little of each around that place.
std::string firstDifference(std::string_view expected, std::string_view got) {
  // Stops at the end of the shorter output, so "ab" against "abc" differs at 2, the shorter one's
  // length.
  const auto [e, g] =
      std::mismatch(expected.begin(), expected.end(), got.begin(), got.end());
  const auto at = static_cast<std::size_t>(e - expected.begin());
  // For a difference at byte 100 both excerpts cover at most bytes 60 to 139; at byte 10 they
  // start at 0. The start is never past the end of either output, as `substr` requires.
  const std::size_t from = at > 40 ? at - 40 : 0;
  return "output differs at byte " + std::to_string(at) + " of " +
         std::to_string(expected.size()) + " expected (" +
         std::to_string(got.size()) + " written):\n  expected ..." +
         visible(expected.substr(from, 80)) + "\n  written  ..." +
         visible(got.substr(std::min(from, got.size()), 80));
}

// Runs `action`, which shows something and returns its value, the way the
// model describes a listing.
ModelListing observe(const std::function<std::optional<std::int32_t>()>& action,
                     std::string& unexpected) {
  ModelListing observed;
  const CoutCapture out;
  try {
    observed.value = action();
  } catch (const std::overflow_error& e) {
    // This handler has to precede the one for `std::exception`, its base: an overflow is an
    // outcome the model can predict, any other exception a failure.
    observed.overflow = e.what();
  } catch (const std::exception& e) {
    // The fixed text in front keeps this non-empty even when `what()` is empty, and
    // `compareWithModel` recognises the failure by that.
    unexpected = std::string("unexpected exception: ") + e.what();
  }
  // Read after the handlers, so what was written before an exception is compared as well.
  observed.written = out.text();
  return observed;
}

std::optional<std::string> compare(const ModelListing& expected,
                                   const ModelListing& observed) {
  if (observed.written != expected.written) {
    return firstDifference(expected.written, observed.written);
  }
  // what() is a C string: a name with a NUL byte ends the message there.
  std::optional<std::string> message = expected.overflow;
  if (message.has_value()) {
    // An expected message holding `a`, NUL, `b` is cut after the `a`, as the observed one already
    // is by being built from `what()`.
    message->resize(std::char_traits<char>::length(message->c_str()));
  }
  if (observed.overflow != message) {
    const auto text = [](const std::optional<std::string>& overflow) {
      return overflow ? "overflow_error \"" + visible(*overflow) + "\""
                      : std::string("no exception");
    };
    return "expected " + text(message) + ", got " + text(observed.overflow);
  }
  if (observed.value != expected.value) {
    const auto text = [](std::optional<std::int32_t> value) {
      return value ? std::to_string(*value) : std::string("none");
    };
    return "expected the value " + text(expected.value) + ", got " +
           text(observed.value);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> compareWithModel(const ModelNode& root,
                                            const Check& check) {
  const Built built = build(root, makeFile);
  // An index past the end falls back to the last directory: 7 in a tree of three becomes 2. The
  // subtraction cannot wrap, because `buildDirectory` records at least the root.
  const std::size_t index =
      std::min(check.directory, built.directories.size() - 1);
  tree::Directory& directory = *built.directories[index];
  const ModelNode& model = *built.models[index];

  ModelListing expected;
  std::function<std::optional<std::int32_t>()> action;
  switch (check.action) {
    case Action::kShowTotal:
    case Action::kShowTotalTwice:
      expected = expectShowTotal(model);
      // `showTotal` returns nothing: its sum is in the total line.
      expected.value.reset();
      action = [&directory]() -> std::optional<std::int32_t> {
        directory.showTotal();
        return std::nullopt;
      };
      break;
    case Action::kShow:
      expected = expectShow(model);
      action = [&directory]() -> std::optional<std::int32_t> {
        return directory.show();
      };
      break;
  }
  const int times = check.action == Action::kShowTotalTwice ? 2 : 1;
  for (int time = 1; time <= times; ++time) {
    std::string unexpected;
    // Both showings are held to the same `expected`, so anything the first leaves behind that
    // alters the second is reported.
    const ModelListing observed = observe(action, unexpected);
    if (!unexpected.empty()) {
      return unexpected;
    }
    if (auto difference = compare(expected, observed)) {
      return (time == 2 ? "shown the second time: " : "") + *difference;
    }
  }
  return std::nullopt;
}

std::optional<std::string> compareDestruction(const ModelNode& root) {
  // Declared before `built` so that it is destroyed after it: the probes are given a reference to
  // it.
  std::vector<std::string> log;
  Built built = build(root, [&log](const ModelNode& model) {
    return std::make_unique<DestructionProbe>(model.name, log);
  });
  // Destroys the tree now rather than at the end of the function, so the log is complete when it
  // is compared.
  built.root.reset();
  const std::vector<std::string> expected = expectFileDestructionOrder(root);
  if (log == expected) {
    return std::nullopt;
  }
  // With a, b, c expected, a log of a, c differs at 1; a log of a, b differs at 2, where `(none)`
  // stands for the missing name.
  const auto [e, g] =
      std::mismatch(expected.begin(), expected.end(), log.begin(), log.end());
  const auto at = static_cast<std::size_t>(e - expected.begin());
  return "file " + std::to_string(at) + " of " +
         std::to_string(expected.size()) +
         " destroyed out of order: expected \"" +
         (e == expected.end() ? "(none)" : visible(*e)) + "\", got \"" +
         (g == log.end() ? "(none)" : visible(*g)) + "\"";
}

// A file counts 0 and a directory 1 plus its children, which equals the number of directories
// `buildDirectory` records for the same root.
std::size_t directoryCount(const ModelNode& root) {
  if (root.isFile()) {
    return 0;
  }
  std::size_t count = 1;
  for (const ModelNode& child : root.children) {
    count += directoryCount(child);
  }
  return count;
}

}  // namespace tree_test
