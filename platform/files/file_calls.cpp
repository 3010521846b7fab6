// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files/file_calls.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>


namespace platform {

namespace {

// A folder that is gone: never there, or removed while we work in it (the
// working directory then still opens, but has no links left).
bool FolderMissing(const std::string& name) {
    struct stat st {};
    return ::stat(FolderOf(name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_nlink == 0;
}

}  // namespace

std::string ResolveFileName(std::string_view name) {
    std::string wanted(name);
    // Only bare names are matched in the working directory; a name with a slash is used exactly as
    // given.
    if (wanted.find('/') != std::string::npos) return wanted;
    DIR* dir = opendir(".");
    if (!dir) return wanted;
    std::string found;
    while (const dirent* entry = readdir(dir)) {
        // readdir promises no order, so the smallest match is kept: with "Scores.dat" and
        // "SCORES.DAT" both present, any spelling asked for gives "SCORES.DAT", as 'C' sorts
        // before 'c'.
        if (strcasecmp(entry->d_name, wanted.c_str()) == 0 &&
            (found.empty() || std::strcmp(entry->d_name, found.c_str()) < 0))
            found = entry->d_name;
    }
    closedir(dir);
    return found.empty() ? wanted : found;
}

std::string FolderOf(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    // "a/b/c" gives "a/b"; for "/c" the cut would leave an empty string, so the root is named
    // outright.
    return slash == 0 ? std::string("/") : name.substr(0, slash);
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
    // Several errnos share PathNotFound, so only ENOENT gets the folder wording; a name too long
    // or a loop of links keeps the system's own text.
    case PathNotFound: return err == ENOENT ? "folder not found" : std::strerror(err);
    default: return std::strerror(err);
    }
}

int OpenRegular(const std::string& name, int flags, int& code, const char*& what) {
    const int fd = ::open(name.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        code = OpenErrorCode(err, name);
        what = OpenErrorText(code, err);
        return -1;
    }
    struct stat st {};
    // The check is made on the open descriptor, not on the name, so it holds for the very file
    // that was opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        code = AccessDenied;
        // When fstat itself failed, st is still zeroed and the second wording is chosen.
        what = S_ISDIR(st.st_mode) ? "is a folder, not a file" : "is not a regular file (a pipe or a device?)";
        return -1;
    }
    return fd;
}

void SleepMs(int ms) {
    // The whole wait goes into tv_nsec, so ms must be from 0 to 999: nanosleep refuses
    // 1'000'000'000 or more with EINVAL, and the loop then ends without sleeping.
    timespec ts{0, ms * 1'000'000L};
    // An interrupted nanosleep stores the time left in ts, so the next turn sleeps only the rest.
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

}  // namespace platform
