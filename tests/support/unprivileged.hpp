// SPDX-License-Identifier: GPL-2.0-or-later
// Runs a piece of a test as the unprivileged user nobody when the tests run
// as root (as in CI), so that file permissions bind there too.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace testing_support {

inline constexpr int NobodyId = 65534;

// The exit status of `body` run in a child process (128 + N for a signal;
// 99 when the user could not be changed). The folders the child works in
// must be open to others.
inline int AsUnprivileged(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(NobodyId, NobodyId, NobodyId) != 0 ||
                                 ::setresuid(NobodyId, NobodyId, NobodyId) != 0))
            ::_exit(99);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace testing_support
