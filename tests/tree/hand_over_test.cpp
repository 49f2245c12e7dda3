// SPDX-License-Identifier: MIT
// How a line reaches `std::cout`: the stream state it leaves and what it
// throws are those of `std::cout.write(line)` followed by `flush()`, in every
// state the stream and its buffer can be in, and a line of any length goes
// out whole.

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ios>
#include <iostream>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/bounds.h"
#include "tests/support/cout_capture.h"
#include "tests/support/exit_with.h"
#include "tests/support/watchdog.h"
#include "tree/directory.h"
#include "tree/file.h"

namespace tree {
namespace {

using std::chrono_literals::operator""s;
using tree_test::CoutCapture;
using tree_test::kMax;
using tree_test::kMin;

// The exception a scripted buffer throws, told apart from the stream's own.
class BufferError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Put { kWhole, kShort, kThrow };
enum class Sync { kSucceed, kFail, kThrow };

// A stream buffer that takes what it is given and syncs as its script says,
// and keeps what reached it and how often it was synced.
class ScriptedBuffer final : public std::streambuf {
 public:
  ScriptedBuffer(Put put, Sync sync) : put_(put), sync_(sync) {}

  [[nodiscard]] const std::string& received() const { return received_; }
  [[nodiscard]] int syncs() const { return syncs_; }

 protected:
  std::streamsize xsputn(const char_type* s, std::streamsize count) override {
    switch (put_) {
      case Put::kWhole:
        received_.append(s, static_cast<std::size_t>(count));
        return count;
      case Put::kShort:
        received_.append(s, static_cast<std::size_t>(count / 2));
        return count / 2;
      case Put::kThrow:
        break;
    }
    throw BufferError("put");
  }

  int_type overflow(int_type ch) override {
    const char_type c = traits_type::to_char_type(ch);
    return xsputn(&c, 1) == 1 ? traits_type::not_eof(ch) : traits_type::eof();
  }

  int sync() override {
    ++syncs_;
    switch (sync_) {
      case Sync::kSucceed:
        return 0;
      case Sync::kFail:
        return -1;
      case Sync::kThrow:
        break;
    }
    throw BufferError("sync");
  }

 private:
  Put put_;
  Sync sync_;
  std::string received_;
  int syncs_ = 0;
};

enum class Tie { kNone, kGood, kFailing, kThrowing };

// One starting point: the buffer's script and the stream's state.
struct Case {
  Put put;
  Sync sync;
  std::ios_base::iostate start;
  bool noBuffer;  // the stream starts with no buffer at all
  std::ios_base::iostate mask;
  Tie tie;
  bool unitbuf;
};

// What a line left behind.
struct Outcome {
  std::ios_base::iostate state;
  std::string escaped;
  std::string received;
  int syncs;
  std::ios_base::iostate tieState;
  int tieSyncs;

  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << "{state " << o.state << ", escaped \"" << o.escaped
            << "\", received \"" << o.received << "\", syncs " << o.syncs
            << ", tie state " << o.tieState << ", tie syncs " << o.tieSyncs
            << "}";
}

std::string describe(const Case& c) {
  std::ostringstream s;
  s << "put " << static_cast<int>(c.put) << ", sync "
    << static_cast<int>(c.sync) << ", start "
    << (c.noBuffer ? std::string("no buffer") : std::to_string(c.start))
    << ", mask " << c.mask << ", tie " << static_cast<int>(c.tie)
    << ", unitbuf " << c.unitbuf;
  return s.str();
}

// Saves everything about `std::cout` that a case changes, and puts it back.
class CoutSettings {
 public:
  CoutSettings()
      : buffer_(std::cout.rdbuf()),
        mask_(std::cout.exceptions()),
        flags_(std::cout.flags()),
        tie_(std::cout.tie()),
        state_(std::cout.rdstate()) {}
  CoutSettings(const CoutSettings&) = delete;
  CoutSettings& operator=(const CoutSettings&) = delete;
  CoutSettings(CoutSettings&&) = delete;
  CoutSettings& operator=(CoutSettings&&) = delete;
  ~CoutSettings() {
    std::cout.exceptions(std::ios_base::goodbit);
    std::cout.rdbuf(buffer_);
    std::cout.flags(flags_);
    std::cout.tie(tie_);
    std::cout.clear(state_);
    std::cout.exceptions(mask_);
  }

 private:
  std::streambuf* buffer_;
  std::ios_base::iostate mask_;
  std::ios_base::fmtflags flags_;
  std::ostream* tie_;
  std::ios_base::iostate state_;
};

// Sets `std::cout` up as `c` says, runs `line` on it, and reports what it
// left behind. `line` writes "\t|f size: 1\n".
template <typename Line>
Outcome run(const Case& c, Line line) {
  const CoutSettings restore;
  ScriptedBuffer buffer(c.put, c.sync);
  ScriptedBuffer tieBuffer(Put::kWhole,
                           c.tie == Tie::kGood ? Sync::kSucceed : Sync::kFail);
  std::ostream tied(&tieBuffer);
  if (c.tie == Tie::kThrowing) {
    tied.exceptions(std::ios_base::badbit);
  }

  std::cout.exceptions(std::ios_base::goodbit);
  std::cout.rdbuf(&buffer);
  if (c.unitbuf) {
    std::cout.setf(std::ios_base::unitbuf);
  } else {
    std::cout.unsetf(std::ios_base::unitbuf);
  }
  std::cout.tie(c.tie == Tie::kNone ? nullptr : &tied);
  std::cout.exceptions(c.mask);
  try {
    // A starting state that the mask covers throws as it is set; the state
    // stays set all the same.
    if (c.noBuffer) {
      std::cout.rdbuf(nullptr);
    }
    std::cout.setstate(c.start);
  } catch (const std::ios_base::failure&) {
  }

  Outcome outcome{};
  try {
    line();
    outcome.escaped = "nothing";
  } catch (const BufferError& e) {
    outcome.escaped = std::string("the buffer's ") + e.what();
  } catch (const std::ios_base::failure&) {
    outcome.escaped = "ios_base::failure";
  } catch (...) {
    outcome.escaped = "something else";
  }
  outcome.state = std::cout.rdstate();
  outcome.received = buffer.received();
  outcome.syncs = buffer.syncs();
  outcome.tieState = tied.rdstate();
  outcome.tieSyncs = tieBuffer.syncs();
  return outcome;
}

// Every mask, tie and unitbuf setting for one buffer script and start.
void addSettings(Case c, std::vector<Case>& cases) {
  using std::ios_base;
  for (const ios_base::iostate mask :
       {ios_base::goodbit, ios_base::badbit, ios_base::failbit,
        ios_base::badbit | ios_base::failbit | ios_base::eofbit}) {
    for (const Tie tie :
         {Tie::kNone, Tie::kGood, Tie::kFailing, Tie::kThrowing}) {
      for (const bool unitbuf : {false, true}) {
        // With unitbuf, the stream syncs in the sentry's destructor, where
        // an exception, the buffer's or the stream's own, ends the program
        // for `write` and `flush` alike: no such case.
        if (unitbuf &&
            (c.sync == Sync::kThrow || (c.sync == Sync::kFail && mask != 0))) {
          continue;
        }
        c.mask = mask;
        c.tie = tie;
        c.unitbuf = unitbuf;
        cases.push_back(c);
      }
    }
  }
}

std::vector<Case> allCases() {
  using std::ios_base;
  const std::vector<std::pair<ios_base::iostate, bool>> starts = {
      {ios_base::goodbit, false}, {ios_base::eofbit, false},
      {ios_base::failbit, false}, {ios_base::badbit, false},
      {ios_base::goodbit, true},
  };
  std::vector<Case> cases;
  for (const Put put : {Put::kWhole, Put::kShort, Put::kThrow}) {
    for (const Sync sync : {Sync::kSucceed, Sync::kFail, Sync::kThrow}) {
      for (const auto& [start, noBuffer] : starts) {
        addSettings(
            {put, sync, start, noBuffer, ios_base::goodbit, Tie::kNone, false},
            cases);
      }
    }
  }
  return cases;
}

TEST(HandOverTest, LeavesTheStreamAsWriteAndFlushWould) {
  const std::string line = "\t|f size: 1\n";
  File file(1, "f", 1);
  for (const Case& c : allCases()) {
    SCOPED_TRACE(describe(c));
    const Outcome expected = run(c, [&line] {
      std::cout.write(line.data(), static_cast<std::streamsize>(line.size()));
      std::cout.flush();
    });
    const Outcome actual = run(c, [&file] { file.show(); });
    ASSERT_EQ(actual, expected);
  }
}

// The state that the standard library's own write and flush leave on a
// stream that starts in `start`. On a stream that is not good, their sentry
// may add failbit or leave the state as it was: the standard allows both,
// and standard libraries differ.
std::ios_base::iostate stateAfterWriting(std::ios_base::iostate start) {
  std::ostringstream stream;
  stream.setstate(start);
  stream.write("x", 1);
  stream.flush();
  return stream.rdstate();
}

TEST(HandOverTest, TheCasesCoverEveryWayALineCanFail) {
  // The table above is only as good as the outcomes it reaches: each kind of
  // failure must escape, or be kept in the state, in some case. What a
  // stream that starts bad or at its end is left in is the standard
  // library's to say; a sync that fails leaves it bad and nothing more.
  std::vector<std::string> escaped;
  std::vector<std::ios_base::iostate> states;
  File file(1, "f", 1);
  for (const Case& c : allCases()) {
    const Outcome o = run(c, [&file] { file.show(); });
    escaped.push_back(o.escaped);
    states.push_back(o.state);
  }
  for (const char* what : {"nothing", "the buffer's put", "the buffer's sync",
                           "ios_base::failure"}) {
    EXPECT_NE(std::find(escaped.begin(), escaped.end(), what), escaped.end())
        << what;
  }
  using std::ios_base;
  for (const ios_base::iostate state : {ios_base::goodbit, ios_base::badbit,
                                        stateAfterWriting(ios_base::badbit),
                                        stateAfterWriting(ios_base::eofbit)}) {
    EXPECT_NE(std::find(states.begin(), states.end(), state), states.end())
        << "state " << state;
  }
}

// Lines around and far beyond what a line is assembled in before it moves to
// the heap (at level 0, a file's line by a name of 236 or 237 characters, a
// directory's by one of 254 or 255), and names at each length where the
// copying of a short piece changes: each comes out whole, in one write and
// one flush.
TEST(HandOverTest, LinesOfAnyLengthGoOutWholeInOneWrite) {
  constexpr auto kNameLengths = std::to_array<std::size_t>(
      {0,  1,   2,   3,   4,   5,   7,   8,   9,   15,  16,
       17, 100, 230, 236, 237, 240, 250, 254, 255, 260, 5000});
  for (const std::size_t nameLength : kNameLengths) {
    for (const std::int32_t level : {0, 3, 40, 300}) {
      SCOPED_TRACE(testing::Message()
                   << "name of " << nameLength << ", level " << level);
      std::string name;
      for (std::size_t i = 0; i < nameLength; ++i) {
        name += static_cast<char>('a' + i % 26);
      }
      const std::string prefix =
          std::string(static_cast<std::size_t>(level), '\t') + "|";
      Directory dir(name, level);
      dir.add(std::make_unique<File>(kMin, name, level));
      dir.add(std::make_unique<File>(kMax, name, level));

      CoutCapture out;
      dir.showTotal();
      std::string expected;
      for (const char* rest :
           {"\n", " size: -2147483648\n", " size: 2147483647\n"}) {
        expected += prefix;
        expected += name;
        expected += rest;
      }
      expected += prefix;
      expected += "Total: -1\n";
      EXPECT_EQ(out.text(), expected);
      EXPECT_EQ(out.writes(), out.lineEnds()) << "a line written in pieces";
      EXPECT_EQ(out.flushes(), out.lineEnds());
    }
  }
}

// Opens a pipe, its read end first. The Windows C runtime has no pipe(2): its
// _pipe is given the room the pipe has, far more than a test writes to it
// before reading, and binary mode, so that the bytes arrive as they were
// written.
bool openPipe(std::array<int, 2>& ends) {
#ifdef _WIN32
  constexpr unsigned int kRoom = 65536;
  return ::_pipe(ends.data(), kRoom, _O_BINARY) == 0;
#else
  return ::pipe(ends.data()) == 0;
#endif
}

// What reaches standard output while `body` runs, with standard output a
// pipe. Run in a child process of its own (a death test), since it changes
// the process's standard output and, in one case, the stream's set-up for
// good; the child ends with status 0 only if what came was `expected`, and
// within a bound, as GoogleTest waits for it without one.
[[noreturn]] void exitWithWhetherOutputIs(const std::function<void()>& body,
                                          const std::string& expected) {
  const tree_test::Watchdog watchdog(60s, "the child never ended", 3);
  std::array<int, 2> ends{-1, -1};
  if (!openPipe(ends) || ::dup2(ends[1], STDOUT_FILENO) < 0) {
    std::_Exit(2);
  }
  ::close(ends[1]);
  body();
  std::fflush(stdout);
  std::cout.flush();
  ::close(STDOUT_FILENO);
  std::string written;
  std::array<char, 256> chunk{};
  for (ssize_t n = 0; (n = ::read(ends[0], chunk.data(), chunk.size())) > 0;) {
    written.append(chunk.data(), static_cast<std::size_t>(n));
  }
  if (written != expected) {
    tree_test::exitWith(1, "wrote \"" + written + "\"");
  }
  std::_Exit(0);
}

// The line goes into the stream's buffer, never around it: whatever the
// program left in C's standard output first, with the stream synchronised,
// comes out first, and without the synchronisation the stream's own buffer
// takes the line.
TEST(HandOverTest, TheLineGoesThroughTheStreamsOwnBuffer) {
  struct Run {
    std::string label;
    std::function<void()> body;
    std::string expected;
  };
  const std::vector<Run> runs = {
      {"a byte left in C's stdout",
       [] {
         std::fputs("C", stdout);
         File(1, "f", 0).show();
       },
       "C|f size: 1\n"},
      {"a line after sync_with_stdio(false)",
       [] {
         std::ios::sync_with_stdio(false);
         File(2, "g", 1).show();
       },
       "\t|g size: 2\n"},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.label);
    EXPECT_EXIT(exitWithWhetherOutputIs(run.body, run.expected),
                testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace tree
