// SPDX-License-Identifier: MIT
#include "tree/src/listing_line.h"

#include <exception>
#include <ios>
#include <ostream>
#include <string_view>

namespace tree::internal::listing_line_internal {

void writeAndFlush(std::ostream& out, std::string_view line) {
  out.write(line.data(), static_cast<std::streamsize>(line.size()));
  out.flush();
}

void flushAfterFailedWrite(std::ostream& out) {
  // A short write makes the stream bad, as write() does; one that threw has
  // made it bad already. flush() then does to the bad stream what its sentry
  // does to one.
  if (out.good()) {
    out.setstate(std::ios_base::badbit);
  }
  out.flush();
}

// The stream goes bad, and the buffer's own exception escapes only if the
// stream's exception mask asks bad streams to throw. Setting the state throws
// `std::ios_base::failure` when the mask has badbit; that one gives way to
// the buffer's.
void streamWentBad(std::ostream& out) {
  const auto setBad = [&out] {
    try {
      out.setstate(std::ios_base::badbit);
    } catch (const std::ios_base::failure&) {
      // The state is set, which is all that was wanted here.
    }
  };
  setBad();
  // An exception that is not a C++ object, as the unwinding that cancels a
  // thread is, must go on; such an exception is the one that
  // `std::current_exception` cannot hand out. This test holds with every
  // standard library, where only libstdc++ names a type for the unwinding.
  if (std::current_exception() == nullptr ||
      (out.exceptions() & std::ios_base::badbit) != 0) {
    throw;
  }
}

}  // namespace tree::internal::listing_line_internal
