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
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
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
  ListingLine& operator<<(std::int32_t number);

  // Ends the line with a newline, writes it to `std::cout` in one piece and
  // flushes. A failed write shows in the stream's state, and an exception
  // escapes, exactly as `std::cout.write` followed by `flush` would leave
  // them.
  void write();

 private:
  // Room for the lines of any ordinary tree: a prefix of a few tabs, a name
  // of a few dozen characters, " size: " and eleven digits.
  static constexpr std::size_t kCapacity = 256;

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

  // Moves the line into `long_`, once, and appends there from then on.
  void appendLong(std::string_view text);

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
