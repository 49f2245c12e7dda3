// SPDX-License-Identifier: MIT
// -----------------------------------------------------------------------------
// File: pause/console_pause.h
// -----------------------------------------------------------------------------
//
// This header declares `console_pause::waitForKey`, the "press any key" wait
// that ends the demonstration, so that a console window opened just to run the
// program stays on screen until the user has read the listing. It is the
// program's one touch of the user's terminal, and only where someone sees the
// prompt: whatever happens during the wait, it leaves the terminal as it found
// it, hands nothing typed to the shell, and never stands in the way of job
// control or of a signal. This is the full account of the wait; docs/design.md
// and the manual page summarise it.
//
// On Windows it runs the command processor's own "pause" command
// (console_pause_windows.cpp). Elsewhere there is no such command, and handing
// the word to a shell would run whatever program named `pause` comes first on
// the PATH, so the wait is done here, starting no other program
// (console_pause_posix.cpp, with signal_guard.h and single_key_mode.h).
//
// Input not a terminal. When standard input is a pipe, a file or closed, the
// prompt "Press any key to continue . . . " is written and flushed, whatever
// standard output is, and exactly one byte is read, since the rest of the
// input may be meant for whatever runs next. End of input or a read error
// ends the wait at once. A non-blocking input is waited on with the signals
// the caller blocked still blocked. So is a pseudo-terminal's own end (its
// master) read: a terminal to the system, but not one that a person types
// at. What comes from it is what programs on its other end write, and the
// foreground group and the settings it reports are the other end's, which
// the program neither takes for its own job nor changes.
//
// Output not a terminal. When standard input is a terminal but standard
// output is not (a pipe, a file, a socket), nobody sees the prompt, so nobody
// would know to press a key: the prompt and the newline are written, the
// bytes of an interactive run, and the wait ends without a key. The terminal
// is not touched at all, no setting and no signal, so a pager that reads the
// output is the one program that switches it. A write that fails fails as
// for any writer (SIGPIPE once the reader has gone).
//
// A terminal on both. In order:
//
//   * Signals. For as long as the wait has anything to do with the terminal,
//     every signal that the program can catch and that would end or stop it
//     by default (on Linux HUP INT QUIT ILL TRAP ABRT BUS FPE USR1 SEGV USR2
//     PIPE ALRM TERM STKFLT XCPU XFSZ VTALRM PROF IO PWR SYS, the real-time
//     signals, and the stops TSTP TTIN TTOU) is caught and acted on by the
//     wait itself: the terminal's settings are put back first, then the
//     program ends, or stops, by that same signal with the disposition it
//     found, sent to this process alone. A signal the parent left ignored
//     stays ignored (with SIGINT ignored, the interrupt key does nothing and
//     the next key ends the wait); one it left blocked stays blocked for the
//     whole wait. When a signal that ends the program and a stop are pending
//     together, the ending one wins, and the job is never reported stopped.
//     Of several that end it, the one that the system delivers first ends
//     it, as without the wait: on Linux the lowest-numbered, save that the
//     signals of a fault (ILL TRAP BUS FPE SEGV SYS) come before the rest.
//     Stops that come together make one stop, which one `fg` ends, as for any
//     program. An ending signal is sent by kill, which a full queue of
//     signals (`ulimit -i 0`) cannot refuse. The keys that raise signals
//     (interrupt, quit, suspend) keep doing so; one turned off in the
//     settings (`stty intr undef`) is an ordinary key. SIGKILL and SIGSTOP
//     cannot be caught, and the two numbers below SIGRTMIN that the C
//     library keeps for itself (32 and 33) are left to it: after any of
//     these the terminal stays in single-key mode, after SIGSTOP until the
//     program is continued or a shell puts its own settings back.
//
//   * Job control. The terminal is switched only while the program is its
//     foreground job. Whenever it finds itself elsewhere, started or
//     continued in the background, or with the terminal taken by another
//     group, the program puts the settings back (where they are still its
//     own, as the restore below says), leaving every byte typed
//     meanwhile unread, since it is the foreground's, and reads nothing from
//     the terminal with the dispositions and the mask it found, so that the
//     system itself decides, in one step, whether it reads from the
//     background, and stops its whole job (SIGTTIN) as it stops any
//     background reader: a `fg` racing that stop cannot leave it stopped in
//     the foreground. No signal is held back meanwhile, so `kill %1`,
//     `kill -HUP %1` and `timeout` end it at once. It learns where it stands
//     from a continue, from a look of its own before it switches, and from a
//     read that the system refuses because another group has the terminal.
//     Continued, it looks again, whether or not SIGCONT reached it, and
//     also where the continue came while it was awake, just before it
//     slept: a continue is held back with the signals, to wake it. In the
//     foreground it switches again whenever the terminal no longer holds
//     the single-key settings that it set, saving the settings it finds
//     first: brought back by `fg` after a stop it could not catch
//     (SIGSTOP), it finds those that the shell put back when the job
//     stopped. Should a stop and a `bg` land between its look and its
//     switch, it undoes the switch at once. Where the system refuses the
//     background read instead (SIGTTIN ignored or blocked, an orphaned
//     process group), the program cannot wait its turn: it takes no input
//     and touches no setting, writes what is left of the prompt, and then
//     the newline, to standard output as any background writer would (a
//     terminal with `tostop` stops it by SIGTTOU, as it stops any writer),
//     and the wait ends, so that the bytes are those of every run. A group
//     that loses the terminal with no signal (a shell that takes it back from
//     a job it takes for ended) learns of it only at its next look, when
//     input, a signal or a continue wakes it; until then the terminal keeps
//     the single-key settings. A shell that adopts the terminal's settings
//     as its own when it takes a job for ended, as bash does, adopts the
//     single-key ones then and keeps them after the program has ended, as it
//     does after any program that it takes the terminal from that way;
//     `stty sane` puts them right. A terminal that is not the program's
//     controlling terminal (after `setsid`) has no job control to respect:
//     there the wait goes on as in the foreground.
//
//   * Single-key mode. No line editing and no echo, so any one key ends the
//     wait with no Enter needed and nothing shown. It is entered before the
//     prompt is written, so a key pressed as soon as the prompt shows is not
//     echoed either. A read returns once one byte has come (VMIN 1, VTIME 0)
//     and is made only when the sleep (pselect) has said input is there, and
//     on a description of the terminal that the program opens for itself,
//     non-blocking, so it never blocks: input that goes in between (the
//     interrupt key's flush, another reader) leaves it nothing, and the wait
//     sleeps again. Where no such description can be had, standard input
//     itself is read. Should the program be killed by a signal it cannot
//     catch, a shell's next read of the terminal still waits for input rather
//     than finding its end at once.
//
//   * The prompt. It is written to a description of the terminal that the
//     program opens for itself, non-blocking, as much as the terminal takes
//     at a time, and the rest once the sleep says the terminal takes more:
//     a terminal whose output is stopped (the stop key) or has less room
//     than the prompt never holds back the keys and signals that end the
//     program, and the prompt shows once and whole when the output flows
//     again. Standard output's own description, which the shell shares, is
//     never made non-blocking. Where no description of its own can be had,
//     the prompt goes to standard output itself, once the sleep says it
//     takes more: the terminal cannot be opened anew, the new description
//     would be past what the sleep can watch (a parent that left descriptors
//     up to 1023 open), or standard output is the terminal's own end of a
//     pseudo-terminal (its master), which opened anew makes another
//     terminal. Keys typed meanwhile, or before the prompt
//     showed at all, stay queued: the first of them is the key. A prompt
//     that cannot be written fails the run, and the wait goes on.
//
//   * The key and what follows it. After the key, input that keeps arriving
//     (the rest of a paste, the tail of an escape sequence that a slow link
//     split, a key held down) is read and dropped until the terminal has been
//     quiet for 150 ms, or until 1 s after the key, whichever comes first.
//     End of input (a hangup) or a read error is no key: it ends the wait at
//     once, with no drain.
//
//   * The restore. The program undoes only its own change, and only while it is
//     still there: the settings found go back only where the terminal still
//     holds the single-key settings that the program set. Where something else
//     has set others since (a shell that put its own back when the job stopped,
//     its line editor's for its prompt, another program), those are left alone,
//     in the background as in the foreground. Settings the same as the
//     program's in every field cannot be told from its own, and the look and
//     the setting are two calls: the system has none that sets them only where
//     they are still those. The settings go back at once, without waiting for
//     output to drain, so a stopped terminal cannot hold a signal that is
//     ending the program. Input still pending then is discarded, so none of
//     what followed the key reaches the shell, but only while the program is
//     still the terminal's foreground job (or the terminal has none): once
//     another group has the terminal, its input is left alone. The look at the
//     foreground group and the flush are two calls made back to back, with the
//     program's own group known beforehand; the system has no call that flushes
//     only for the foreground job, so a shell that takes the terminal in the
//     moment between them can still lose what is typed in that moment. Output
//     waiting to reach the terminal, the program's or another writer's, is
//     never discarded. A signal that comes after the wait's last look still
//     ends the program, once the settings are back.
//
// Either way, the wait sleeps in every state until something comes (input,
// room for the prompt, a signal, the drain's deadline): no loop of it turns
// without sleeping. A non-blocking standard input is waited on so too, and
// its flags are left as they were, and finally one newline is written and
// flushed, with every signal back as found: every run writes the prompt and
// the newline, or fails with the message that says it could not.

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
