// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files/save_temporary.hpp"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/files/file_calls.hpp"

namespace platform {

namespace {

// The temporary file of the rewrite in progress, for the signal handlers.
// The saving thread holds its signals while it makes or renames that file,
// but a signal for the process then goes to another thread (the audio
// output's), whose handler runs beside the save. The two meet here: the
// handler waits out a step under way and marks the process as ending, and
// from then on no step begins.
char pendingTemporary[4096];
enum PendingState : int { NoTemporary, TemporaryChanging, TemporaryStanding, ProcessEnding };
std::atomic<int> pendingState{NoTemporary};
std::atomic<pid_t> savingThread{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free,
              "used in signal handlers");

// Signals are held while the pending file changes, so a handler on this
// thread sees either no temporary file or one that exists.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &old_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t old_;
};

// With signals held, before the temporary file is made or renamed; the
// state before. Bounded, for a handler's function called without ending
// the process.
int BeginStep() {
    savingThread = ::gettid();
    int state = pendingState.load();
    for (int waited = 0;;) {
        if (state == ProcessEnding && waited++ < 1000) {
            SleepMs(1);
            state = pendingState.load();
        } else if (pendingState.compare_exchange_weak(state, TemporaryChanging)) {
            return state == ProcessEnding ? NoTemporary : state;
        }
    }
}

// After the file went (unlinked by its owner): unless a handler has taken over.
void NoLongerPending() {
    int standing = TemporaryStanding;
    pendingState.compare_exchange_strong(standing, NoTemporary);
}

// ".<base>.XXXXXX", as mkstemp makes them.
bool IsTemporaryOf(const char* entry, const std::string& base) {
    const std::size_t length = std::strlen(entry);
    if (length != base.size() + 8 || entry[0] != '.' || entry[base.size() + 1] != '.') return false;
    if (strncasecmp(entry + 1, base.c_str(), base.size()) != 0) return false;
    for (const char* c = entry + base.size() + 2; *c != '\0'; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9'))) return false;
    return true;
}

// A save in progress takes milliseconds; a temporary file a minute old was
// left by a program that was killed.
void RemoveStaleTemporaries(const std::string& folder, const std::string& base) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = readdir(dir)) {
        if (!IsTemporaryOf(entry->d_name, base)) continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime > 60) ::unlink(path.c_str());
    }
    closedir(dir);
}

}  // namespace

void RemovePendingTemporary() {
    int state = pendingState.load();
    if (savingThread.load() == ::gettid()) {
        // Its signals are held during a step: none is half done.
        if (state == TemporaryStanding && pendingState.compare_exchange_strong(state, NoTemporary))
            ::unlink(pendingTemporary);
        return;
    }
    // A step takes microseconds (a second: the saving thread crashed in one).
    for (int waited = 0;;) {
        if (state == TemporaryChanging && waited++ < 1000) {
            SleepMs(1);
            state = pendingState.load();
        } else if (pendingState.compare_exchange_weak(state, ProcessEnding)) {
            break;
        }
    }
    if (state == TemporaryStanding) ::unlink(pendingTemporary);
}

int MakeSaveTemporary(const std::string& target, std::string& tempName, int& err) {
    const std::size_t slash = target.rfind('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    RemoveStaleTemporaries(FolderOf(target), base);
    tempName = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + "." + base + ".XXXXXX";
    const SignalsHeld held;
    const bool tracked = tempName.size() < sizeof pendingTemporary;
    if (tracked) BeginStep();
    const int fd = ::mkstemp(tempName.data());
    err = errno;
    if (tracked) {
        if (fd >= 0) std::memcpy(pendingTemporary, tempName.c_str(), tempName.size() + 1);
        pendingState = fd >= 0 ? TemporaryStanding : NoTemporary;
    }
    return fd;
}

int PutSaveTemporaryInPlace(const std::string& tempName, const std::string& target) {
    const SignalsHeld held;
    const int state = BeginStep();
    if (::rename(tempName.c_str(), target.c_str()) == 0) {
        pendingState = NoTemporary;
        return 0;
    }
    const int err = errno;
    pendingState = state;
    return err;
}

void DropSaveTemporary(const std::string& tempName) {
    const SignalsHeld held;
    ::unlink(tempName.c_str());
    NoLongerPending();
}

}  // namespace platform
