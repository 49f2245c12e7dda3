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
// It is part of the library's implementation, not of its interface, and is
// not installed.

#ifndef TREE_SRC_LISTING_LINE_H_
#define TREE_SRC_LISTING_LINE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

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
  explicit ListingLine(std::string prefix) : text_(std::move(prefix)) {}

  ListingLine& operator<<(std::string_view text) {
    text_ += text;
    return *this;
  }
  ListingLine& operator<<(std::int32_t number);

  // Ends the line with a newline, writes it to `std::cout` in one piece and
  // flushes. A failed write shows in the stream's state, as any other would.
  void write();

 private:
  std::string text_;
};

}  // namespace tree::internal

#endif  // TREE_SRC_LISTING_LINE_H_
