// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files/error_output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>

namespace platform {

namespace {

// A scope object points fd 2 at /dev/null and later puts it back, while a writer sends whole lines
// to the same fd 2; one timed lock keeps the two apart. Each side waits for the lock at most
// MostWait, then goes on without it. That is why both remember whether they got it and unlock only
// then.
std::timed_mutex& Fd2() {
    static std::timed_mutex lock;
    return lock;
}

constexpr std::chrono::seconds MostWait{1};

}  // namespace

QuietStderr::QuietStderr() {
    locked_ = Fd2().try_lock_for(MostWait);
    saved_ = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Without a saved copy fd 2 stays as it is, since nothing could bring it back.
    if (saved_ >= 0 && null >= 0) ::dup2(null, 2);
    if (null >= 0) ::close(null);
}

QuietStderr::~QuietStderr() {
    if (saved_ >= 0) {
        ::dup2(saved_, 2);
        ::close(saved_);
    }
    if (locked_) Fd2().unlock();
}

void WriteToStderr(std::string_view text) {
    const bool locked = Fd2().try_lock_for(MostWait);
    while (!text.empty()) {
        const ssize_t n = ::write(2, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    if (locked) Fd2().unlock();
}

}  // namespace platform
