// SPDX-License-Identifier: MIT
// -----------------------------------------------------------------------------
// File: pause/console_pause.h
// -----------------------------------------------------------------------------
//
// This header declares `console_pause::waitForKey`, the "press any key" wait
// that ends the demonstration, so that a console window opened just to run the
// program stays on screen until the user has read the listing. It is the
// program's one touch of the user's terminal: whatever happens during the wait,
// it leaves the terminal as it found it, hands nothing typed to the shell, and
// never stands in the way of job control. This is the full account of the wait;
// the README and the manual page summarise it.
//
// On Windows it runs the command processor's own "pause" command
// (console_pause_windows.cpp). Elsewhere there is no such command, and handing
// the word to a shell would run whatever program named `pause` comes first on
// the PATH, so the wait is done here, starting no other program
// (console_pause_posix.cpp, with signal_guard.h and single_key_mode.h).
//
// Not a terminal. When standard input is a pipe, a file or closed, the prompt
// "Press any key to continue . . . " is written and flushed, and exactly one
// byte is read, since the rest of the input may be meant for whatever runs
// next. End of input or a read error ends the wait at once.
//
// A terminal. In order:
//
//   * Signals. For as long as the wait has anything to do with the terminal,
//     every signal that the program can catch and that would end or stop it
//     by default (on Linux HUP INT QUIT ILL TRAP ABRT BUS FPE USR1 SEGV USR2
//     PIPE ALRM TERM STKFLT XCPU XFSZ VTALRM PROF IO PWR SYS, the real-time
//     signals, and the stops TSTP TTIN TTOU) is caught and acted on by the
//     wait itself: the terminal's settings are put back first, then the
//     program ends, or stops, by that same signal with the disposition it
//     found. A signal the parent left ignored stays ignored (with SIGINT
//     ignored, the interrupt key does nothing and the next key ends the
//     wait); one it left blocked stays blocked for the whole wait. When
//     several are pending, one that ends the program is taken before a stop.
//     The keys that raise signals (interrupt, quit, suspend) keep doing so;
//     one turned off in the settings (`stty intr undef`) is an ordinary key.
//
//   * Job control. The terminal is switched only while the program is its
//     foreground job. Started or continued in the background, the program
//     leaves the settings alone and stops as a background reader of the
//     terminal does (SIGTTIN, with its default disposition), with no signal
//     held back, so `kill %1`, `kill -HUP %1` and `timeout` end it at once.
//     Brought to the foreground (`fg`), it saves the settings in force then
//     and switches. Where it cannot be stopped that way (SIGTTIN ignored or
//     blocked, an orphaned process group), it leaves the terminal alone,
//     takes no input, and the wait ends. A terminal that is not the program's
//     controlling terminal (after `setsid`) has no job control to respect:
//     there the wait goes on as in the foreground.
//
//   * Single-key mode. No line editing and no echo, so any one key ends the
//     wait with no Enter needed and nothing shown. It is entered before the
//     prompt is written, so a key pressed as soon as the prompt shows is not
//     echoed either. A read returns once one byte has come (VMIN 1, VTIME 0)
//     and is made only when the sleep (pselect) has said input is there, so
//     it never blocks; and should the program be killed by SIGKILL or stopped
//     by SIGSTOP, which no program can catch, a shell's next read of the
//     terminal still waits for input rather than finding its end at once.
//
//   * The prompt. It is written only as fast as standard output takes it,
//     waited for in the same sleep, so a pipe whose reader has stalled never
//     holds back the keys and signals that end the program. Keys typed
//     meanwhile, or before the prompt showed at all, stay queued: the first
//     of them is the key. A non-blocking output that cannot take the prompt
//     fails at once, as the standard stream would, and the wait goes on.
//
//   * The key and what follows it. After the key, input that keeps arriving
//     (the rest of a paste, the tail of an escape sequence that a slow link
//     split, a key held down) is read and dropped until the terminal has been
//     quiet for 150 ms, or until 1 s after the key, whichever comes first.
//     Whatever is still pending then is discarded as the settings are put
//     back, so none of it reaches the shell. End of input (a hangup) or a
//     read error ends the wait at once.
//
// Either way, a non-blocking standard input is waited on without spinning and
// its flags are left as they were, and finally one newline is written and
// flushed, with every signal back as found.

#ifndef PAUSE_CONSOLE_PAUSE_H_
#define PAUSE_CONSOLE_PAUSE_H_

namespace console_pause {

// Waits for a key press as described above. The wait itself never fails: a
// missing command processor or an unreadable input only shortens it. What the
// prompt and the newline could not write shows in the state of `std::cout`.
// A signal that ends the program during the wait does not return here.
void waitForKey();

}  // namespace console_pause

#endif  // PAUSE_CONSOLE_PAUSE_H_
