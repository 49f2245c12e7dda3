// -----------------------------------------------------------------------------
// File: app/console_pause.h
// -----------------------------------------------------------------------------
//
// This header declares `app::pauseConsole`, the "press any key" wait that ends
// the demonstration, so that a console window opened just to run the program
// stays on screen until the user has read the listing.
//
// On Windows it runs the command processor's own "pause" command. Elsewhere
// there is no such command, and handing the word to a shell would run whatever
// program named `pause` comes first on the PATH, so the wait is done here,
// starting no other program:
//
//   * the prompt "Press any key to continue . . . " is written and flushed;
//   * on a terminal, one key press ends the wait, with no Enter needed and no
//     echo; the terminal's settings are restored before returning. The
//     interrupt key (usually Ctrl-C) still interrupts the program;
//   * on anything else (a pipe, a file, a closed descriptor), one byte is
//     read, and end of input or a read error ends the wait at once;
//   * finally one newline is written and flushed.

#ifndef APP_CONSOLE_PAUSE_H_
#define APP_CONSOLE_PAUSE_H_

namespace app {

// Waits for a key press as described above. Never fails: a missing command
// processor or an unreadable input only shortens the wait.
void pauseConsole();

}  // namespace app

#endif  // APP_CONSOLE_PAUSE_H_
