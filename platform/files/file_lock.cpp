// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <string>
#include <utility>

#include "platform/files/file_calls.hpp"
#include "platform/files/file_host.hpp"

namespace platform {

namespace {

// Takes an exclusive lock on an existing file by trying again and again until a deadline, or
// leaves the work to the host when it shares the locks. Either a descriptor or a hosted name
// records what is held, and the destructor gives back whichever is set. The deadline is reckoned
// on the monotonic clock, so setting the system's time neither stretches nor cuts the wait.
std::int64_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

}  // namespace

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
    // The release goes to the host current now, so the one that granted the lock must still be in
    // force.
    if (!hosted_.empty()) CurrentFileHost().ReleaseLock(hosted_.c_str());
}

bool FileLock::Take(std::string_view name, int timeoutMs) {
    // An object that already holds a lock answers true without looking at the name.
    if (fd_ >= 0 || !hosted_.empty()) return true;
    if (FileHost& host = CurrentFileHost(); host.SharesLocks()) {
        std::string wanted(name);
        if (!host.TakeLock(wanted.c_str(), timeoutMs)) return false;
        hosted_ = std::move(wanted);
        return true;
    }
    const std::int64_t deadline = NowMs() + timeoutMs;
    for (;;) {
        const std::string resolved = ResolveFileName(name);
        int code = 0;
        const char* what = nullptr;
        const int fd = OpenRegular(resolved, O_RDONLY, code, what);
        if (fd < 0) return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // A rewrite renames a new file over the one we locked: the lock
            // counts only on the file that stands under the name now.
            struct stat locked {}, current {};
            if (::fstat(fd, &locked) == 0 && ::stat(resolved.c_str(), &current) == 0 &&
                locked.st_dev == current.st_dev && locked.st_ino == current.st_ino) {
                fd_ = fd;
                return true;
            }
            ::close(fd);
            // The file was replaced between the open and the flock, so the next round opens the
            // new one at once, without sleeping.
            continue;
        }
        const int err = errno;
        ::close(fd);
        // The time is checked after a try, so a timeout of 0 still makes one attempt. An error
        // other than a lock held elsewhere ends the wait immediately.
        if (err != EWOULDBLOCK || NowMs() >= deadline) return false;
        SleepMs(20);
    }
}

}  // namespace platform
