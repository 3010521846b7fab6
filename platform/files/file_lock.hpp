// SPDX-License-Identifier: GPL-2.0-or-later
// The files: record files, files read and written whole, the lists' lock; one
// way, small pieces up to the record file.
//
// The score lists' lock: programs sharing a folder rewrite a list one after
// the other.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// An advisory lock (flock) on an existing file, or the host's where it
// shares the locks (FileHost::SharesLocks). Held until destroyed.
class FileLock {
public:
    FileLock() = default;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

    // Tries for up to timeoutMs. False, holding nothing, when the file is
    // missing or not a regular file, or another program keeps it locked: the
    // caller goes on without the lock rather than hang.
    bool Take(std::string_view name, int timeoutMs);

private:
    int fd_ = -1;
    std::string hosted_;  // the name locked through the host
};

}  // namespace platform
