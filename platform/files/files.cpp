// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files/file_calls.hpp"
#include "platform/files/file_host.hpp"
#include "platform/files/save_temporary.hpp"

namespace platform {

// Where a rewrite of `name` goes. A symbolic link stays a link: the file it
// leads to is rewritten, beside itself. One that leads to no file is not
// followed to make one (a list is only created under its own name).
std::string RecordFile::LinkTarget(const std::string& name) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
    // Given a null buffer, realpath allocates the result itself, so it is copied and then freed.
    char* resolved = ::realpath(name.c_str(), nullptr);
    if (resolved == nullptr) {
        const int err = errno;
        if (err == ENOENT) Fail(FileNotFound, "a symbolic link to a file that does not exist");
        Fail(OpenErrorCode(err, name), std::strerror(err));
    }
    std::string target(resolved);
    std::free(resolved);
    return target;
}

RecordFile::~RecordFile() {
    if (fd_ >= 0) ::close(fd_);
    // rewriting_ still set means Close never finished. An in-place rewrite has no temporary file
    // to drop: its records are only in contents_ and vanish with the object.
    if (rewriting_ && !inPlace_) DropSaveTemporary(tempName_);
}

void RecordFile::Fail(int code, std::string_view what) {
    if (fd_ >= 0) ::close(fd_);
    // The state is cleared before the exit because std::exit destroys static objects: a RecordFile
    // among them would otherwise close the descriptor and drop the temporary file a second time.
    fd_ = -1;
    if (rewriting_ && !inPlace_) DropSaveTemporary(tempName_);
    rewriting_ = false;
    inPlace_ = false;
    FatalIoError(code, name_, what);
}

bool RecordFile::Open(std::string_view name, std::size_t recordSize, int& code, const char*& what) {
    // A file still open is finished first, which for a rewrite means putting it in place.
    if (fd_ >= 0) Close();
    // name_ is set even if the open fails, so that Fail can name the file.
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
    target_ = LinkTarget(name_);
    struct stat st {};
    mode_t mode = 0666;
    const bool exists = ::stat(target_.c_str(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode)) Fail(AccessDenied, "is a folder, not a file");
        if (!S_ISREG(st.st_mode)) Fail(AccessDenied, "is not a regular file (a pipe or a device?)");
        // A rename needs write permission on the folder, not on the file, so without this check a
        // write-protected file would be replaced.
        if (::access(target_.c_str(), W_OK) != 0) Fail(AccessDenied, "the file is write-protected");
        mode = st.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, so it is put back at once. fchmod below does
        // not apply it, hence the sum by hand: a mask of 022 gives 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    int err = 0;
    // The temporary file is made beside the target, since a rename cannot cross file systems.
    fd_ = MakeSaveTemporary(target_, tempName_, err);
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
        // Opened without O_TRUNC: the old contents stand until Close writes the new ones.
        fd_ = OpenRegular(target_, O_WRONLY, code, what);
        if (fd_ < 0) Fail(code, what);
        rewriting_ = true;
        inPlace_ = true;
        return;
    }
    const int code = OpenErrorCode(err, target_);
    Fail(code, code == PathNotFound && err == ENOENT ? "folder not found" : std::strerror(err));
}

// Gives false at the end of the file, on a read error, and for a file not open for reading. A
// record cut short has already changed part of the buffer: with 100-byte records in a 250-byte
// file, the third call fills 50 bytes and returns false.
bool RecordFile::TryRead(void* record) {
    if (fd_ < 0 || rewriting_) return false;
    auto* bytes = static_cast<char*>(record);
    std::size_t done = 0;
    while (done < recordSize_) {
        const ssize_t n = ::read(fd_, bytes + done, recordSize_ - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void RecordFile::Read(void* record) {
    if (fd_ < 0 || rewriting_) Fail(ReadPastEnd, "the file is not open for reading");
    auto* bytes = static_cast<char*>(record);
    std::size_t done = 0;
    // read may deliver less than was asked for, so the loop goes on until the record is full; an
    // end of file even between two records is fatal here.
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
    // Records are gathered in memory, so the file on disk is untouched until Close.
    if (inPlace_) {
        contents_.append(bytes, recordSize_);
        return;
    }
    std::size_t done = 0;
    while (done < recordSize_) {
        const ssize_t n = ::write(fd_, bytes + done, recordSize_ - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as a failure, or the loop might never end.
        if (n <= 0) Fail(WriteFailed, n < 0 ? std::strerror(errno) : "nothing could be written");
        done += static_cast<std::size_t>(n);
    }
}

// Whole, from the start, in one go; cut to its new length, flushed, and
// checked by its size.
void RecordFile::WriteInPlace() {
    std::size_t done = 0;
    while (done < contents_.size()) {
        const ssize_t n = ::pwrite(fd_, contents_.data() + done, contents_.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail(WriteFailed, n < 0 ? std::strerror(errno) : "nothing could be written");
        done += static_cast<std::size_t>(n);
    }
    // Cut after writing: when 300 bytes replace 500, the first 300 are overwritten and the old
    // last 200 go here.
    if (::ftruncate(fd_, static_cast<off_t>(contents_.size())) != 0) Fail(WriteFailed, std::strerror(errno));
    // EINVAL means that this file cannot be synchronised, which is no sign of lost data, so it is
    // let pass.
    if (::fsync(fd_) != 0 && errno != EINVAL) Fail(WriteFailed, std::strerror(errno));
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || st.st_size != static_cast<off_t>(contents_.size()))
        Fail(WriteFailed, "the file does not hold what was written");
}

void RecordFile::Close() {
    // Closing twice, or without an open file, does nothing.
    if (fd_ < 0) return;
    if (rewriting_ && inPlace_) {
        WriteInPlace();
        const int failed = ::close(fd_);
        // Cleared before the result is looked at, so that Fail does not close the same number
        // again.
        fd_ = -1;
        if (failed != 0) Fail(WriteFailed, std::strerror(errno));
        rewriting_ = false;
        inPlace_ = false;
        contents_.clear();
        CurrentFileHost().Saved(name_.c_str());
        return;
    }
    if (rewriting_) {
        // Flushed before the rename: otherwise a system crash could leave the name on a file whose
        // data never reached the disk.
        if (::fsync(fd_) != 0 && errno != EINVAL) Fail(WriteFailed, std::strerror(errno));
        if (::close(fd_) != 0) {
            fd_ = -1;
            Fail(WriteFailed, std::strerror(errno));
        }
        fd_ = -1;
        // rewriting_ is still true here, so a failed rename lets Fail remove the temporary file
        // while the old file stays.
        if (const int err = PutSaveTemporaryInPlace(tempName_, target_); err != 0)
            Fail(WriteFailed, std::strerror(err));
        rewriting_ = false;
        // The host is told only after the rename, and gets the name the program uses, not the
        // target of a link.
        CurrentFileHost().Saved(name_.c_str());
        return;
    }
    ::close(fd_);
    fd_ = -1;
}

}  // namespace platform
