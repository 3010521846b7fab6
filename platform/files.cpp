// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

namespace platform {

namespace {

CleanupHook cleanupHook = nullptr;
SavedHook savedHook = nullptr;
LockHooks lockHooks;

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

std::string FolderOf(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : name.substr(0, slash);
}

// A folder that is gone: never there, or removed while we work in it (the
// working directory then still opens, but has no links left).
bool FolderMissing(const std::string& name) {
    struct stat st {};
    return ::stat(FolderOf(name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_nlink == 0;
}

// A missing name is a missing file, unless the folder it names is missing.
int OpenErrorCode(int err, const std::string& name) {
    switch (err) {
    case ENOENT: return FolderMissing(name) ? PathNotFound : FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return PathNotFound;
    case EMFILE:
    case ENFILE: return TooManyOpenFiles;
    case ENOSPC:
    case EDQUOT: return WriteFailed;
    default: return AccessDenied;
    }
}

const char* OpenErrorText(int code, int err) {
    switch (code) {
    case FileNotFound: return "file not found";
    case PathNotFound: return err == ENOENT ? "folder not found" : std::strerror(err);
    default: return std::strerror(err);
    }
}

// Opens without blocking (a pipe would wait for a writer forever) and takes
// regular files only.
int OpenRegular(const std::string& name, int flags, int& code, const char*& what) {
    const int fd = ::open(name.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        code = OpenErrorCode(err, name);
        what = OpenErrorText(code, err);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        code = AccessDenied;
        what = S_ISDIR(st.st_mode) ? "is a folder, not a file" : "is not a regular file (a pipe or a device?)";
        return -1;
    }
    return fd;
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

void SleepMs(int ms) {
    timespec ts{0, ms * 1'000'000L};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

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

std::int64_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

}  // namespace

void SetFatalCleanup(CleanupHook hook) { cleanupHook = hook; }
void SetSavedHook(SavedHook hook) { savedHook = hook; }
void SetLockHooks(LockHooks hooks) { lockHooks = hooks; }

void FatalIoError(int code, std::string_view file, std::string_view what) {
    if (cleanupHook) cleanupHook();
    std::fprintf(stderr, "Runtime error %d: %.*s: %.*s\n", code, static_cast<int>(file.size()), file.data(),
                 static_cast<int>(what.size()), what.data());
    std::fflush(stderr);
    std::exit(code);
}

// Finds a file of the working folder whatever the case of its letters. A name with a slash is used
// as it stands.
std::string ResolveFileName(std::string_view name) {
    std::string wanted(name);
    if (wanted.find('/') != std::string::npos) return wanted;
    DIR* dir = opendir(".");
    if (!dir) return wanted;
    std::string found;
    while (const dirent* entry = readdir(dir)) {
        // Of several matches the first in byte order wins, whatever order readdir gives: with
        // "LIST.DAT" and "list.dat" present, either spelling leads to "LIST.DAT".
        if (strcasecmp(entry->d_name, wanted.c_str()) == 0 &&
            (found.empty() || std::strcmp(entry->d_name, found.c_str()) < 0))
            found = entry->d_name;
    }
    closedir(dir);
    // Without a match the caller's spelling stays, and a new file gets exactly that name.
    return found.empty() ? wanted : found;
}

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

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
    if (!hooked_.empty() && lockHooks.release) lockHooks.release(hooked_.c_str());
}

bool FileLock::Take(std::string_view name, int timeoutMs) {
    if (fd_ >= 0 || !hooked_.empty()) return true;
    if (lockHooks.take) {
        std::string wanted(name);
        if (!lockHooks.take(wanted.c_str(), timeoutMs)) return false;
        hooked_ = std::move(wanted);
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
            continue;
        }
        const int err = errno;
        ::close(fd);
        if (err != EWOULDBLOCK || NowMs() >= deadline) return false;
        SleepMs(20);
    }
}

RecordFile::~RecordFile() {
    if (fd_ >= 0) ::close(fd_);
    if (rewriting_ && !inPlace_) {
        const SignalsHeld held;
        ::unlink(tempName_.c_str());
        NoLongerPending();
    }
}

void RecordFile::Fail(int code, std::string_view what) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (rewriting_ && !inPlace_) {
        const SignalsHeld held;
        ::unlink(tempName_.c_str());
        NoLongerPending();
    }
    rewriting_ = false;
    inPlace_ = false;
    FatalIoError(code, name_, what);
}

bool RecordFile::Open(std::string_view name, std::size_t recordSize, int& code, const char*& what) {
    // Opening another file finishes the one before, so a pending rewrite is put in place here, not
    // thrown away.
    if (fd_ >= 0) Close();
    name_ = ResolveFileName(name);
    recordSize_ = recordSize;
    fd_ = OpenRegular(name_, O_RDONLY, code, what);
    return fd_ >= 0;
}

void RecordFile::OpenExisting(std::string_view name, std::size_t recordSize) {
    int code = 0;
    const char* what = nullptr;
    if (!Open(name, recordSize, code, what)) Fail(code, what);
}

bool RecordFile::TryOpenExisting(std::string_view name, std::size_t recordSize) {
    int code = 0;
    const char* what = nullptr;
    return Open(name, recordSize, code, what);
}

void RecordFile::Create(std::string_view name, std::size_t recordSize) {
    if (fd_ >= 0) Close();
    // A file-size limit must fail the write, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
    name_ = ResolveFileName(name);
    recordSize_ = recordSize;
    contents_.clear();
    inPlace_ = false;
    struct stat st {};
    mode_t mode = 0666;
    const bool exists = ::stat(name_.c_str(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode)) Fail(AccessDenied, "is a folder, not a file");
        if (!S_ISREG(st.st_mode)) Fail(AccessDenied, "is not a regular file (a pipe or a device?)");
        if (::access(name_.c_str(), W_OK) != 0) Fail(AccessDenied, "the file is write-protected");
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    const std::size_t slash = name_.rfind('/');
    const std::string base = slash == std::string::npos ? name_ : name_.substr(slash + 1);
    RemoveStaleTemporaries(FolderOf(name_), base);
    tempName_ = (slash == std::string::npos ? std::string() : name_.substr(0, slash + 1)) + "." + base + ".XXXXXX";
    int err = 0;
    {
        const SignalsHeld held;
        const bool tracked = tempName_.size() < sizeof pendingTemporary;
        if (tracked) BeginStep();
        fd_ = ::mkstemp(tempName_.data());
        err = errno;
        if (tracked) {
            if (fd_ >= 0) std::memcpy(pendingTemporary, tempName_.c_str(), tempName_.size() + 1);
            pendingState = fd_ >= 0 ? TemporaryStanding : NoTemporary;
        }
    }
    if (fd_ >= 0) {
        rewriting_ = true;
        ::fchmod(fd_, mode);
        return;
    }
    // A folder the player may not write, holding a list the player may:
    // the file itself is rewritten.
    if (exists && (err == EACCES || err == EPERM)) {
        int code = 0;
        const char* what = nullptr;
        fd_ = OpenRegular(name_, O_WRONLY, code, what);
        if (fd_ < 0) Fail(code, what);
        rewriting_ = true;
        inPlace_ = true;
        return;
    }
    const int code = OpenErrorCode(err, name_);
    Fail(code, code == PathNotFound && err == ENOENT ? "folder not found" : std::strerror(err));
}

// False at the end of the file, on a read error and on a record cut short; in the last case the
// buffer may already be partly filled.
bool RecordFile::TryRead(void* record) {
    if (fd_ < 0 || rewriting_) return false;
    auto* bytes = static_cast<char*>(record);
    std::size_t done = 0;
    // A read may deliver less than asked, so the loop goes on until the record is whole; an
    // interrupted call is repeated.
    while (done < recordSize_) {
        const ssize_t n = ::read(fd_, bytes + done, recordSize_ - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The same loop as TryRead, for callers that cannot go on without the record: whatever is false
// there is fatal here.
void RecordFile::Read(void* record) {
    if (fd_ < 0 || rewriting_) Fail(ReadPastEnd, "the file is not open for reading");
    auto* bytes = static_cast<char*>(record);
    std::size_t done = 0;
    while (done < recordSize_) {
        const ssize_t n = ::read(fd_, bytes + done, recordSize_ - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(ReadPastEnd, std::strerror(errno));
        if (n == 0) Fail(ReadPastEnd, "read past the end of the file");
        done += static_cast<std::size_t>(n);
    }
}

void RecordFile::Write(const void* record) {
    if (fd_ < 0 || !rewriting_) Fail(WriteFailed, "the file is not open for writing");
    const auto* bytes = static_cast<const char*>(record);
    if (inPlace_) {
        // Held back until Close, so a rewrite abandoned halfway leaves the file as it was.
        contents_.append(bytes, recordSize_);
        return;
    }
    std::size_t done = 0;
    while (done < recordSize_) {
        const ssize_t n = ::write(fd_, bytes + done, recordSize_ - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail(WriteFailed, n < 0 ? std::strerror(errno) : "nothing could be written");
        done += static_cast<std::size_t>(n);
    }
}

// Whole, from the start, in one go; cut to its new length, flushed, and
// checked by its size.
void RecordFile::WriteInPlace() {
    std::size_t done = 0;
    while (done < contents_.size()) {
        // Written at an explicit offset, so after a short write the next call continues at the
        // byte where the last one stopped.
        const ssize_t n = ::pwrite(fd_, contents_.data() + done, contents_.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail(WriteFailed, n < 0 ? std::strerror(errno) : "nothing could be written");
        done += static_cast<std::size_t>(n);
    }
    // Cut only after the writing: with 100 old bytes and 60 new ones, the last 40 go here.
    if (::ftruncate(fd_, static_cast<off_t>(contents_.size())) != 0) Fail(WriteFailed, std::strerror(errno));
    // EINVAL means that this kind of file cannot be synced, which is no failure of the write.
    if (::fsync(fd_) != 0 && errno != EINVAL) Fail(WriteFailed, std::strerror(errno));
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || st.st_size != static_cast<off_t>(contents_.size()))
        Fail(WriteFailed, "the file does not hold what was written");
}

void RecordFile::Close() {
    if (fd_ < 0) return;
    if (rewriting_ && inPlace_) {
        WriteInPlace();
        const int failed = ::close(fd_);
        fd_ = -1;
        if (failed != 0) Fail(WriteFailed, std::strerror(errno));
        rewriting_ = false;
        inPlace_ = false;
        contents_.clear();
        if (savedHook) savedHook(name_.c_str());
        return;
    }
    if (rewriting_) {
        if (::fsync(fd_) != 0 && errno != EINVAL) Fail(WriteFailed, std::strerror(errno));
        if (::close(fd_) != 0) {
            fd_ = -1;
            Fail(WriteFailed, std::strerror(errno));
        }
        fd_ = -1;
        int err = 0;
        {
            const SignalsHeld held;
            const int state = BeginStep();
            if (::rename(tempName_.c_str(), name_.c_str()) == 0) {
                pendingState = NoTemporary;
                rewriting_ = false;
            } else {
                err = errno;
                pendingState = state;
            }
        }
        if (err != 0) Fail(WriteFailed, std::strerror(err));
        if (savedHook) savedHook(name_.c_str());
        return;
    }
    ::close(fd_);
    fd_ = -1;
}

}  // namespace platform
