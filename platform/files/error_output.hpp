// SPDX-License-Identifier: GPL-2.0-or-later
// The files: the process's error output, fd 2.
//
// Audio libraries chatter on stderr as they set up and tear down, and the
// terminal shares it with the game's screen, so the audio output points fd 2
// at /dev/null meanwhile, from a thread of its own. A line meant to be read
// (a runtime error, a lost display) must not go there: both take one lock.
#pragma once

#include <string_view>

namespace platform {

// Points fd 2 at /dev/null for its lifetime; lines written meanwhile wait.
class QuietStderr {
public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
    bool locked_ = false;
};

// Writes `text` to fd 2 whole, once no QuietStderr is in force (after at
// most a second: a library stuck in its teardown does not keep the line
// back for ever). Takes no lock of stdio's: safe where another thread may
// hold it.
void WriteToStderr(std::string_view text);

}  // namespace platform
