// SPDX-License-Identifier: MIT
#include "tree/src/listing_line.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <limits>
#include <streambuf>
#include <system_error>

namespace tree::internal {

ListingLine& ListingLine::operator<<(std::int32_t number) {
  // Room for every digit of the widest value and its sign.
  std::array<char, std::numeric_limits<std::int32_t>::digits10 + 2> digits{};
  const auto [end, error] =
      std::to_chars(digits.data(), digits.data() + digits.size(), number);
  // The buffer fits every 32-bit value, so this cannot fail.
  if (error == std::errc{}) {
    text_.append(digits.data(), end);
  }
  return *this;
}

void ListingLine::write() {
  text_ += '\n';
  std::cout.write(text_.data(), static_cast<std::streamsize>(text_.size()));
  std::cout.flush();
}

}  // namespace tree::internal
