// SPDX-License-Identifier: MIT
// -----------------------------------------------------------------------------
// File: tree/src/listing_line.h
// -----------------------------------------------------------------------------
//
// This header declares `tree::internal::writeListingLine`, the one way the
// node classes put a line of the listing on `std::cout`. A line is assembled
// in memory from its pieces and handed to the stream as a single piece, then
// flushed, so that each line costs one write to the stream's destination
// however many pieces it is made of.
//
// The line is assembled in a fixed buffer on the caller's stack, so that
// writing a line takes no heap block; only a line that could outgrow it, as a
// long name or a deep level can make, is assembled in a string instead.
//
// It is part of the library's implementation, not of its interface, and is
// not installed.
//
// Example:
//
//   // Writes "\t|Doc 1 size: 12332\n" and flushes.
//   using std::string_view_literals::operator""sv;
//   tree::internal::writeListingLine("\t|"sv, "Doc 1"sv, " size: "sv, 12332);

#ifndef TREE_SRC_LISTING_LINE_H_
#define TREE_SRC_LISTING_LINE_H_

#include <array>
#include <charconv>
#include <concepts>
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

// TREE_INTERNAL_NOINLINE keeps a function out of line in every build,
// link-time optimisation included, so that a rare path does not weigh on its
// caller's code and frame. TREE_INTERNAL_ALWAYS_INLINE writes a function into
// every caller, whatever the compiler makes of its size.
#if defined(_MSC_VER) && !defined(__clang__)
#define TREE_INTERNAL_NOINLINE __declspec(noinline)
#define TREE_INTERNAL_ALWAYS_INLINE __forceinline
#else
#define TREE_INTERNAL_NOINLINE [[gnu::noinline]]
#define TREE_INTERNAL_ALWAYS_INLINE [[gnu::always_inline]] inline
#endif

namespace tree::internal {

// A piece of a line: a text, or a number. Numbers are written as the stream
// writes them by default, in plain decimal with a leading minus sign, whatever
// locale the stream has been given: the listing's bytes never depend on the
// user's settings. Only 32-bit numbers are pieces, so that a wider one cannot
// slip in and be cut short on the way.
template <typename Piece>
concept ListingPiece = std::same_as<Piece, std::int32_t> ||
    std::convertible_to<const Piece&, std::string_view>;

// Room for the lines of any ordinary tree: a prefix of a few tabs, a name of
// a few dozen characters, " size: " and eleven digits.
inline constexpr std::size_t kListingLineCapacity = 256;

// Hands `line` to `out` and flushes it, leaving the stream as
// `out.write(line).flush()` would, in state and in what it throws.
//
// Most lines meet a stream in its usual state: good, tied to nothing, not
// unit-buffered. The sentries of write and flush then do nothing, so the line
// goes straight to the stream's buffer, whatever buffer that is, with sputn,
// and is flushed with pubsync, the two calls that write and flush make
// themselves. Any other state, or a line that fails on the way, takes the
// stream's own functions for the rest, so that what a tie, unitbuf, a bad or
// failed state and the exception mask do is theirs to decide.
//
// It is written into every function that writes a line, never called. On
// the machine of docs/performance.md (a KVM guest on AMD EPYC, g++ 12 -O3),
// the listing with the hand-over and the number's formatting in calls of
// their own measured 1.08 times the stream's own write and flush, against
// 1.02 written in: returns after the flush's system call seem to be
// mispredicted there. How much a level of calls costs depends on the
// processor and the kernel.
TREE_INTERNAL_ALWAYS_INLINE void handOverListingLine(std::ostream& out,
                                                     std::string_view line);

// Writes `pieces`, in order and followed by a newline, to `std::cout` as one
// line, and flushes. A failed write shows in the stream's state, and an
// exception escapes, exactly as `std::cout.write` followed by `flush` would
// leave them. Like the hand-over, it is written into its caller, buffer and
// all.
template <ListingPiece... Pieces>
TREE_INTERNAL_ALWAYS_INLINE void writeListingLine(const Pieces&... pieces);

namespace listing_line_internal {

// Room for every digit of the widest number and its sign.
inline constexpr std::size_t kWidest =
    std::numeric_limits<std::int32_t>::digits10 + 2;

// The most characters a piece can take.
inline std::size_t mostCharacters(std::string_view text) { return text.size(); }
inline std::size_t mostCharacters(std::int32_t /*number*/) { return kWidest; }

// Copies `text` to the start of `to`, which has room for it, with two moves of
// `kMove` characters that overlap in the middle, if it is `kMove` to twice
// that long; returns whether it did.
template <std::size_t kMove>
bool copyInTwoMoves(std::string_view text, std::span<char> to) {
  const std::size_t n = text.size();
  if (n < kMove || n > 2 * kMove) {
    return false;
  }
  std::memcpy(to.data(), text.data(), kMove);
  std::memcpy(to.subspan(n - kMove).data(), text.substr(n - kMove).data(),
              kMove);
  return true;
}

// Copies `text` to the start of `to`, which has room for it, and returns its
// length. The pieces of a line are short, names and prefixes of a few
// characters: those are copied with fixed-size moves, which the compiler
// writes inline, rather than with a call to the C library for each piece.
// Measured against one memcpy a piece (docs/performance.md), that saves
// about 3 ns of a line's 14 in the library alone, and 1 to 1.5% of a line
// written to /dev/null.
inline std::size_t put(std::span<char> to, std::string_view text) {
  if (!copyInTwoMoves<8>(text, to) && !copyInTwoMoves<4>(text, to) &&
      !copyInTwoMoves<2>(text, to) && !copyInTwoMoves<1>(text, to) &&
      !text.empty()) {
    // A text of more than 16 characters.
    std::memcpy(to.data(), text.data(), text.size());
  }
  return text.size();
}

// Writes `number` at the start of `to`, which has room for the widest, and
// returns how many characters it took.
inline std::size_t put(std::span<char> to, std::int32_t number) {
  const std::span<char> room = to.first(kWidest);
  // The room fits every 32-bit value, so this cannot fail.
  const auto result =
      std::to_chars(room.data(), room.data() + room.size(), number);
  return static_cast<std::size_t>(result.ptr - room.data());
}

inline void append(std::string& line, std::string_view text) { line += text; }

inline void append(std::string& line, std::int32_t number) {
  std::array<char, kWidest> digits{};
  line.append(digits.data(), put(digits, number));
}

// A line that could outgrow the buffer, assembled in a string. It is out of
// line, since it is rare, and so that its string is no part of the caller's
// frame.
template <typename... Pieces>
TREE_INTERNAL_NOINLINE void writeLongLine(std::size_t most,
                                          const Pieces&... pieces) {
  std::string line;
  line.reserve(most);
  (append(line, pieces), ...);
  line += '\n';
  handOverListingLine(std::cout, line);
}

// The stream's own write and flush, for a stream in any other state.
void writeAndFlush(std::ostream& out, std::string_view line);

// What is left of write and flush once the buffer took less than the whole
// line, or threw.
void flushAfterFailedWrite(std::ostream& out);

// What an unformatted output function does, inside its handler, when the
// stream's buffer throws.
void streamWentBad(std::ostream& out);

}  // namespace listing_line_internal

TREE_INTERNAL_ALWAYS_INLINE void handOverListingLine(std::ostream& out,
                                                     std::string_view line) {
  namespace detail = listing_line_internal;
  std::streambuf* const buffer = out.rdbuf();
  if (!out.good() || out.tie() != nullptr ||
      (out.flags() & std::ios_base::unitbuf) != 0 || buffer == nullptr) {
    detail::writeAndFlush(out, line);
    return;
  }
  const auto size = static_cast<std::streamsize>(line.size());
  // write(): a short write makes the stream bad; an exception from the
  // buffer makes it bad and may escape.
  bool whole = false;
  try {
    whole = buffer->sputn(line.data(), size) == size;
  } catch (...) {
    detail::streamWentBad(out);
  }
  if (!whole) {
    detail::flushAfterFailedWrite(out);
    return;
  }
  // flush(): a failed sync makes the stream bad, as an exception does.
  bool synced = false;
  try {
    synced = buffer->pubsync() != -1;
  } catch (...) {
    detail::streamWentBad(out);
    return;
  }
  if (!synced) {
    out.setstate(std::ios_base::badbit);
  }
}

template <ListingPiece... Pieces>
TREE_INTERNAL_ALWAYS_INLINE void writeListingLine(const Pieces&... pieces) {
  namespace detail = listing_line_internal;
  // The bound, the newline's character included, is taken before a character
  // is copied, so that the pieces go in with no check of their own.
  const std::size_t most =
      (std::size_t{1} + ... + detail::mostCharacters(pieces));
  if (most > kListingLineCapacity) {
    detail::writeLongLine(most, pieces...);
    return;
  }
  // Only the first `size` characters are written before they are read:
  // clearing the rest for every line would cost more than the line itself.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init)
  std::array<char, kListingLineCapacity> buffer;
  std::size_t size = 0;
  ((size += detail::put(std::span(buffer).subspan(size), pieces)), ...);
  size += detail::put(std::span(buffer).subspan(size), std::string_view("\n"));
  handOverListingLine(std::cout, std::string_view(buffer.data(), size));
}

}  // namespace tree::internal

#endif  // TREE_SRC_LISTING_LINE_H_
