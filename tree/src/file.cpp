// SPDX-License-Identifier: MIT
#include "tree/file.h"

#include <cstdint>
#include <string>
#include <utility>

#include "tree/src/listing_line.h"

namespace tree {

File::File(std::int32_t size, std::string name, std::int32_t level)
    : Component(std::move(name), level), size_(size) {}

std::int32_t File::show() {
  (internal::ListingLine(getPrefix()) << getName() << " size: " << size_)
      .write();
  return size_;
}

}  // namespace tree
