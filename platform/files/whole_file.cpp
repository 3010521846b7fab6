// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files/whole_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/file_calls.hpp"
#include "platform/files/file_host.hpp"
#include "platform/files/save_temporary.hpp"

namespace platform {

// Reads and writes files whole, reporting failure through the result and a problem text. Reading
// checks the opened descriptor, not the path, so the file that was checked is the one that is
// read. Saving settles the permissions, fills and syncs a temporary file, and renames it over the
// target only when all bytes are in. The file host hears of a save or removal only after it has
// gone through.
WholeRead ReadWholeFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes,
                        std::string& problem) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // In the programs' own words ("file not found"), as for their other files.
        const int err = errno;
        problem = OpenErrorText(OpenErrorCode(err, path), err);
        return err == ENOENT ? WholeRead::Missing : WholeRead::Unreadable;
    }
    struct stat st {};
    WholeRead result = WholeRead::Read;
    if (::fstat(fd, &st) != 0) {
        problem = std::strerror(errno);
        result = WholeRead::Unreadable;
    } else if (!S_ISREG(st.st_mode)) {
        problem = S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file";
        result = WholeRead::Unreadable;
    } else if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        problem = "larger than any recording (" + std::to_string(st.st_size) + " bytes)";
        result = WholeRead::TooLarge;
    } else {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        // A file that grows while it is read is read to the limit and no further.
        for (;;) {
            // A read into no space returns 0 and would pass for the end of the file, so a full
            // buffer grows first. With a limit of 100, a 100-byte file grows the buffer to 4196,
            // the next read gives 0 and 100 bytes are kept; had the file grown to 150, the result
            // is TooLarge.
            if (done == bytes.size()) {
                if (bytes.size() > maxBytes) break;
                bytes.resize(bytes.size() + 4096);
            }
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                problem = std::strerror(errno);
                result = WholeRead::Unreadable;
                break;
            }
            if (n == 0) break;
            done += static_cast<std::size_t>(n);
        }
        bytes.resize(done);
        if (result == WholeRead::Read && done > maxBytes) {
            problem = "larger than any recording";
            result = WholeRead::TooLarge;
        }
    }
    ::close(fd);
    if (result != WholeRead::Read) bytes.clear();
    return result;
}

bool SaveWholeFile(std::string_view name, std::span<const std::uint8_t> bytes, std::string& problem) {
    problem.clear();
    const std::string target = ResolveFileName(name);
    // Like any other file of the folder: the old file's mode, else the umask's.
    // A link is replaced, and what it led to lends the new file nothing.
    struct stat st {}, own {};
    mode_t mode = 0666;
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            problem = "not a regular file";
            return false;
        }
    }
    // This looks at the name itself, so a link is not a regular file here and takes the umask's
    // mode, although the check above followed it.
    if (::lstat(target.c_str(), &own) == 0 && S_ISREG(own.st_mode)) {
        mode = own.st_mode & 0777;
    } else {
        // The umask can only be read by setting it, so it is put back at once. fchmod ignores it,
        // hence the masking by hand: 022 turns 0666 into 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    std::string temp;
    int err = 0;
    const int fd = MakeSaveTemporary(target, temp, err);
    if (fd < 0) {
        problem = std::strerror(err);
        return false;
    }
    ::fchmod(fd, mode);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            problem = n < 0 ? std::strerror(errno) : "nothing could be written";
            ::close(fd);
            DropSaveTemporary(temp);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // EINVAL means this kind of file cannot be synced, which does not fail the save. After a real
    // sync error, a failing close leaves the first message standing.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    if (!synced) problem = std::strerror(errno);
    if (::close(fd) != 0 && synced) problem = std::strerror(errno);
    if (!problem.empty()) {
        DropSaveTemporary(temp);
        return false;
    }
    if (const int failed = PutSaveTemporaryInPlace(temp, target); failed != 0) {
        problem = std::strerror(failed);
        DropSaveTemporary(temp);
        return false;
    }
    CurrentFileHost().Saved(target.c_str());
    return true;
}

bool RemoveFile(std::string_view name, std::string& problem) {
    const std::string target = ResolveFileName(name);
    if (::unlink(target.c_str()) != 0 && errno != ENOENT) {
        problem = std::strerror(errno);
        return false;
    }
    // Also reached when the file was already gone, so the host can still drop a copy of its own.
    CurrentFileHost().Removed(target.c_str());
    return true;
}

}  // namespace platform
