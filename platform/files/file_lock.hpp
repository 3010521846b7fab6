// SPDX-License-Identifier: GPL-2.0-or-later
// The score lists' lock: programs sharing a folder rewrite a list one after
// the other.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Stand in for flock where the folder is shared another way (the browser's
// storage between tabs): take locks `name` for up to timeoutMs and brings in
// its newest contents, false when it got no lock; release gives it back.
struct LockHooks {
    bool (*take)(const char* name, int timeoutMs) = nullptr;
    void (*release)(const char* name) = nullptr;
};
void SetLockHooks(LockHooks hooks);

// An advisory lock (flock) on an existing file. Held until destroyed.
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
    std::string hooked_;  // the name held through the lock hooks
};

}  // namespace platform
