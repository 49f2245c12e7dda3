// SPDX-License-Identifier: MIT
#include "tree/src/listing_line.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <ios>
#include <iostream>
#include <limits>
#include <ostream>
#include <streambuf>
#include <string_view>
#include <system_error>

#if defined(__GLIBCXX__)
#include <cxxabi.h>
#endif

namespace tree::internal {
namespace {

// What an unformatted output function does when the stream buffer throws:
// the stream goes bad, and the buffer's own exception escapes only if the
// stream's exception mask asks for bad streams to throw. Runs inside the
// handler; setting the state throws `std::ios_base::failure` when the mask
// has badbit, and that one gives way to the buffer's.
void streamWentBad(std::ostream& out) {
  const bool rethrow = (out.exceptions() & std::ios_base::badbit) != 0;
  try {
    out.setstate(std::ios_base::badbit);
  } catch (const std::ios_base::failure&) {
    // The state is set, which is all that was wanted here.
  }
  if (rethrow) {
    throw;
  }
}

// Hands `line` to `out` and flushes it, leaving the stream as
// `out.write(line).flush()` would, in state and in what it throws.
//
// Most lines meet a stream in its usual state: good, tied to nothing, not
// unit-buffered. The sentries of write and flush then do nothing, so the
// line goes straight to the stream's buffer, whatever buffer that is, with
// sputn, and is flushed with pubsync, the two calls that write and flush
// make themselves. Any other state, or a line that fails on the way, takes
// the stream's own functions for the rest, so that what a tie, unitbuf, a
// bad or failed state and the exception mask do is theirs to decide.
void handOver(std::ostream& out, std::string_view line) {
  const auto size = static_cast<std::streamsize>(line.size());
  std::streambuf* const buffer = out.rdbuf();
  if (!out.good() || out.tie() != nullptr ||
      (out.flags() & std::ios_base::unitbuf) != 0 || buffer == nullptr) {
    out.write(line.data(), size);
    out.flush();
    return;
  }

  // write(): a short write makes the stream bad; an exception from the
  // buffer makes it bad and may escape.
  bool whole = false;
  try {
    whole = buffer->sputn(line.data(), size) == size;
#if defined(__GLIBCXX__)
  } catch (const abi::__forced_unwind&) {
    // A thread being cancelled: the unwinding must go on.
    out.setstate(std::ios_base::badbit);
    throw;
#endif
  } catch (...) {
    streamWentBad(out);
  }
  if (!whole) {
    if (out.good()) {
      out.setstate(std::ios_base::badbit);
    }
    // flush() on the bad stream, for what its sentry does to a bad one.
    out.flush();
    return;
  }

  // flush(): a failed sync makes the stream bad, as an exception does.
  bool synced = false;
  try {
    synced = buffer->pubsync() != -1;
#if defined(__GLIBCXX__)
  } catch (const abi::__forced_unwind&) {
    out.setstate(std::ios_base::badbit);
    throw;
#endif
  } catch (...) {
    streamWentBad(out);
    return;
  }
  if (!synced) {
    out.setstate(std::ios_base::badbit);
  }
}

}  // namespace

ListingLine& ListingLine::operator<<(std::int32_t number) {
  // Room for every digit of the widest value and its sign.
  constexpr std::size_t kWidest =
      std::numeric_limits<std::int32_t>::digits10 + 2;
  if (long_.empty() && kWidest <= kCapacity - size_) {
    const std::span<char> room = std::span(buffer_).subspan(size_, kWidest);
    const auto [end, error] =
        std::to_chars(room.data(), room.data() + room.size(), number);
    // The room fits every 32-bit value, so this cannot fail.
    if (error == std::errc{}) {
      size_ += static_cast<std::size_t>(end - room.data());
    }
    return *this;
  }
  std::array<char, kWidest> digits{};
  const auto [end, error] =
      std::to_chars(digits.data(), digits.data() + digits.size(), number);
  if (error == std::errc{}) {
    appendLong(std::string_view(digits.data(), end));
  }
  return *this;
}

void ListingLine::appendLong(std::string_view text) {
  if (long_.empty()) {
    long_.reserve(size_ + text.size() + 1);
    long_.assign(buffer_.data(), size_);
  }
  long_ += text;
}

void ListingLine::write() {
  append("\n");
  const std::string_view line =
      long_.empty() ? std::string_view(buffer_.data(), size_) : long_;
  handOver(std::cout, line);
}

}  // namespace tree::internal
