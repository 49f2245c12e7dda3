// SPDX-License-Identifier: MIT
#include "tree/file.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "tree/src/listing_line.h"

namespace tree {

File::File(std::int32_t size, std::string name, std::int32_t level)
    : Component(std::move(name), level), size_(size) {}

std::int32_t File::show() {
  using std::string_view_literals::operator""sv;
  // The temporaries from `getPrefix` and `getName` live until this statement ends, so the views
  // taken of them inside the call stay valid.
  internal::writeListingLine(getPrefix(), getName(), " size: "sv, size_);
  return size_;
}

}  // namespace tree
