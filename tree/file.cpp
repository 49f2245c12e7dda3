/*
 * Prints a leaf as one flushed line on `std::cout` and returns its size for a parent to sum.
 */
#include "tree/file.h"

#include <cstdint>
#include <iostream>
#include <string>
#include <utility>

namespace tree {

File::File(std::int32_t size, std::string name, std::int32_t level)
    : Component(std::move(name), level), size_(size) {}

std::int32_t File::show() {
  std::cout << getPrefix() << getName() << " size: " << size_ << std::endl;
  return size_;
}

}  // namespace tree
