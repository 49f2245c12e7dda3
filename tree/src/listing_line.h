// SPDX-License-Identifier: MIT
// -----------------------------------------------------------------------------
// File: tree/src/listing_line.h
// -----------------------------------------------------------------------------
//
// This header declares `tree::internal::ListingLine`, the one way the node
// classes put a line of the listing on `std::cout`. A line is assembled in
// memory and handed to the stream as a single piece, then flushed, so that
// each line costs one write to the stream's destination however many pieces
// it is made of.
//
// The line is assembled in a buffer inside the object, so that writing a line
// takes no heap block; only a line too long for it, which a long name or a
// deep level can make, moves to a string. The buffer makes the object large
// for a stack frame: a function that recurses, as a directory's `show` does,
// writes its line from a helper marked `TREE_INTERNAL_NOINLINE`, so that the
// buffer is on the stack only while that helper runs and not once per level.
//
// It is part of the library's implementation, not of its interface, and is
// not installed.

#ifndef TREE_SRC_LISTING_LINE_H_
#define TREE_SRC_LISTING_LINE_H_

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ios>
#include <iostream>
#include <limits>
#include <ostream>
#include <span>
#include <streambuf>
#include <string>
#include <string_view>

// Keeps a function out of line in every build, link-time optimisation
// included, so that its frame is not merged into its caller's.
#if defined(_MSC_VER) && !defined(__clang__)
#define TREE_INTERNAL_NOINLINE __declspec(noinline)
#else
#define TREE_INTERNAL_NOINLINE [[gnu::noinline]]
#endif

namespace tree::internal {

// ListingLine
//
// A line under construction. It starts with the node's prefix, since every
// line a node writes opens with it, and takes the remaining pieces in order.
// Numbers are written as the stream writes them by default, in plain decimal
// with a leading minus sign, whatever locale the stream has been given: the
// listing's bytes never depend on the user's settings.
class ListingLine {
 public:
  // The buffer is left as it is: only the part that `size_` covers is read.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init)
  explicit ListingLine(std::string_view prefix) { append(prefix); }
  ListingLine(const ListingLine&) = delete;
  ListingLine& operator=(const ListingLine&) = delete;
  ListingLine(ListingLine&&) = delete;
  ListingLine& operator=(ListingLine&&) = delete;
  ~ListingLine() = default;

  ListingLine& operator<<(std::string_view text) {
    append(text);
    return *this;
  }
  ListingLine& operator<<(std::int32_t number) {
    if (long_.empty() && kWidest <= kCapacity - size_) {
      const std::span<char> room = std::span(buffer_).subspan(size_, kWidest);
      // The room fits every 32-bit value, so this cannot fail.
      const auto result =
          std::to_chars(room.data(), room.data() + room.size(), number);
      size_ += static_cast<std::size_t>(result.ptr - room.data());
    } else {
      appendLongNumber(number);
    }
    return *this;
  }

  // Ends the line with a newline, writes it to `std::cout` in one piece and
  // flushes. A failed write shows in the stream's state, and an exception
  // escapes, exactly as `std::cout.write` followed by `flush` would leave
  // them.
  void write() {
    append("\n");
    handOver(std::cout, long_.empty() ? std::string_view(buffer_.data(), size_)
                                      : std::string_view(long_));
  }

 private:
  // Room for the lines of any ordinary tree: a prefix of a few tabs, a name
  // of a few dozen characters, " size: " and eleven digits.
  static constexpr std::size_t kCapacity = 256;
  // Room for every digit of the widest number and its sign.
  static constexpr std::size_t kWidest =
      std::numeric_limits<std::int32_t>::digits10 + 2;

  void append(std::string_view text) {
    if (long_.empty() && text.size() <= kCapacity - size_) {
      copyShort(text, std::span(buffer_).subspan(size_));
      size_ += text.size();
    } else {
      appendLong(text);
    }
  }

  // Copies `text` to the start of `to`, which has room for it. The pieces of
  // a line are short, names and prefixes of a few characters: those are
  // copied with a few fixed-size moves, which the compiler writes inline,
  // rather than with a call to the C library for each piece.
  static void copyShort(std::string_view text, std::span<char> to) {
    const std::size_t n = text.size();
    if (n >= kWord && n <= 2 * kWord) {
      // Two moves that overlap in the middle cover any length in between.
      std::memcpy(to.data(), text.data(), kWord);
      std::memcpy(to.subspan(n - kWord).data(), text.substr(n - kWord).data(),
                  kWord);
    } else if (n > 2 * kWord) {
      std::memcpy(to.data(), text.data(), n);
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        to[i] = text[i];
      }
    }
  }

  static constexpr std::size_t kWord = 8;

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
  //
  // It is written here, to be inlined into the node's `show`, and so is the
  // number's formatting: the flush ends in a system call, after which the
  // processor no longer predicts where the calls still open return to, and
  // every extra level between `show` and the stream's buffer cost a
  // measurable share of a line.
  static void handOver(std::ostream& out, std::string_view line) {
    std::streambuf* const buffer = out.rdbuf();
    if (!out.good() || out.tie() != nullptr ||
        (out.flags() & std::ios_base::unitbuf) != 0 || buffer == nullptr) {
      writeAndFlush(out, line);
      return;
    }
    const auto size = static_cast<std::streamsize>(line.size());
    // write(): a short write makes the stream bad; an exception from the
    // buffer makes it bad and may escape.
    bool whole = false;
    try {
      whole = buffer->sputn(line.data(), size) == size;
    } catch (...) {
      streamWentBad(out);
    }
    if (!whole) {
      flushAfterFailedWrite(out);
      return;
    }
    // flush(): a failed sync makes the stream bad, as an exception does.
    bool synced = false;
    try {
      synced = buffer->pubsync() != -1;
    } catch (...) {
      streamWentBad(out);
      return;
    }
    if (!synced) {
      out.setstate(std::ios_base::badbit);
    }
  }

  // The stream's own write and flush, for a stream in any other state.
  static void writeAndFlush(std::ostream& out, std::string_view line);

  // What is left of write and flush once the buffer took less than the
  // whole line, or threw.
  static void flushAfterFailedWrite(std::ostream& out);

  // What an unformatted output function does, inside its handler, when the
  // stream's buffer throws.
  static void streamWentBad(std::ostream& out);

  // Moves the line into `long_`, once, and appends there from then on.
  void appendLong(std::string_view text);
  void appendLongNumber(std::int32_t number);

  // The line, while it fits: its first `size_` characters. Clearing the
  // rest for every line would cost more than the line's own bytes.
  std::array<char, kCapacity> buffer_;
  std::size_t size_ = 0;
  // The whole line once it has outgrown the buffer, and empty before: a line
  // that moves here already holds more than `kCapacity` characters.
  std::string long_;
};

}  // namespace tree::internal

#endif  // TREE_SRC_LISTING_LINE_H_
