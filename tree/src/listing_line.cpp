// SPDX-License-Identifier: MIT
#include "tree/src/listing_line.h"

#include <ios>
#include <ostream>
#include <string_view>

#if defined(__GLIBCXX__)
#include <cxxabi.h>
#endif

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
#if defined(__GLIBCXX__)
  // A thread being cancelled unwinds as an exception that must go on.
  try {
    throw;
  } catch (const abi::__forced_unwind&) {
    setBad();
    throw;
  } catch (...) {
    // Any other exception is the buffer's, handled below.
  }
#endif
  setBad();
  if ((out.exceptions() & std::ios_base::badbit) != 0) {
    throw;
  }
}

}  // namespace tree::internal::listing_line_internal
