// SPDX-License-Identifier: GPL-2.0-or-later
// The process: the programs' command line and every way they end.
//
// Every signal whose default action ends the process ends it through here, so
// that the way out gives back what the program took (the terminal) and
// removes a save's temporary file. SIGKILL cannot be caught; SIGXFSZ stays
// ignored, so a file-size limit fails the write instead.
#pragma once

namespace platform {

// Exit signals end the process with 128 + N; crash signals then take their
// default action (a core dump), on a stack of their own so that a stack
// overflow gets there too. `giveBack` must be async-signal-safe; it may be
// null. With `keepIgnored`, a signal ignored on purpose (nohup, a shell's
// background job) stays ignored.
void CatchEndingSignals(void (*giveBack)(), bool keepIgnored);

// The default actions again.
void ReleaseEndingSignals();

void SetSignalHandler(int sig, void (*handler)(int), int flags);

}  // namespace platform
