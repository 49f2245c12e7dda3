// -----------------------------------------------------------------------------
// File: app/console_pause.h
// -----------------------------------------------------------------------------
//
// This header declares `app::pauseConsole`, the "press any key" wait that ends
// the demonstration, so that a console window opened just to run the program
// stays on screen until the user has read the listing. It is the program's one
// touch of the user's terminal, and it leaves the terminal as it found it.
//
// On Windows it runs the command processor's own "pause" command
// (console_pause_windows.cpp). Elsewhere there is no such command, and handing
// the word to a shell would run whatever program named `pause` comes first on
// the PATH, so the wait is done here, starting no other program
// (console_pause_posix.cpp):
//
//   * the prompt "Press any key to continue . . . " is written and flushed;
//   * on a terminal, one key press ends the wait, with no Enter needed and no
//     echo. Input that keeps arriving after the key (the rest of a paste, the
//     tail of an escape sequence) is taken and dropped until the terminal has
//     been quiet for 150 ms, and whatever is still pending is discarded as the
//     settings are put back, so none of it reaches the shell. The interrupt,
//     quit and suspend keys work as in any other program, and a signal that
//     ends or stops the program puts the settings back first;
//   * on anything else (a pipe, a file, a closed descriptor), exactly one byte
//     is read, and end of input or a read error ends the wait at once;
//   * either way, a non-blocking standard input is waited on without spinning
//     and its flags are left as they were;
//   * finally one newline is written and flushed.

#ifndef APP_CONSOLE_PAUSE_H_
#define APP_CONSOLE_PAUSE_H_

namespace app {

// Waits for a key press as described above. The wait itself never fails: a
// missing command processor or an unreadable input only shortens it. What the
// prompt and the newline could not write shows in the state of `std::cout`.
void pauseConsole();

}  // namespace app

#endif  // APP_CONSOLE_PAUSE_H_
