#include "platform/files.hpp"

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

namespace platform {

namespace {

CleanupHook cleanupHook = nullptr;

// A missing name is a missing file, unless the folder it names is missing.
int OpenErrorCode(int err, const std::string& name) {
    switch (err) {
    case ENOENT: {
        const std::size_t slash = name.rfind('/');
        if (slash == std::string::npos) return FileNotFound;
        struct stat st {};
        const std::string folder = slash == 0 ? std::string("/") : name.substr(0, slash);
        return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? FileNotFound : PathNotFound;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return PathNotFound;
    case EMFILE:
    case ENFILE: return TooManyOpenFiles;
    default: return AccessDenied;
    }
}

}  // namespace

void SetFatalCleanup(CleanupHook hook) { cleanupHook = hook; }

void FatalIoError(int code, std::string_view file, std::string_view what) {
    if (cleanupHook) cleanupHook();
    std::fprintf(stderr, "Runtime error %d: %.*s: %.*s\n", code, static_cast<int>(file.size()), file.data(),
                 static_cast<int>(what.size()), what.data());
    std::fflush(stderr);
    std::exit(code);
}

std::string ResolveFileName(std::string_view name) {
    std::string wanted(name);
    if (wanted.find('/') != std::string::npos) return wanted;
    DIR* dir = opendir(".");
    if (!dir) return wanted;
    std::string found;
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, wanted.c_str()) == 0) {
            found = wanted;
            break;
        }
        if (found.empty() && strcasecmp(entry->d_name, wanted.c_str()) == 0) found = entry->d_name;
    }
    closedir(dir);
    return found.empty() ? wanted : found;
}

RecordFile::~RecordFile() {
    if (fd_ >= 0) ::close(fd_);
    if (rewriting_) ::unlink(tempName_.c_str());
}

void RecordFile::Fail(int code, std::string_view what) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (rewriting_) ::unlink(tempName_.c_str());
    rewriting_ = false;
    FatalIoError(code, name_, what);
}

void RecordFile::OpenExisting(std::string_view name, std::size_t recordSize) {
    if (fd_ >= 0) Close();
    name_ = ResolveFileName(name);
    recordSize_ = recordSize;
    fd_ = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        const int err = errno;
        const int code = OpenErrorCode(err, name_);
        Fail(code, code == FileNotFound ? "file not found" : code == PathNotFound ? "folder not found" : std::strerror(err));
    }
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) Fail(AccessDenied, "is a folder, not a file");
}

void RecordFile::Create(std::string_view name, std::size_t recordSize) {
    if (fd_ >= 0) Close();
    // A file-size limit must fail the write, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
    name_ = ResolveFileName(name);
    recordSize_ = recordSize;
    struct stat st {};
    mode_t mode = 0666;
    if (::stat(name_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) Fail(AccessDenied, "is a folder, not a file");
        if (::access(name_.c_str(), W_OK) != 0) Fail(AccessDenied, "the file is write-protected");
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    const std::size_t slash = name_.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : name_.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? name_ : name_.substr(slash + 1);
    tempName_ = folder + "." + base + ".XXXXXX";
    fd_ = ::mkstemp(tempName_.data());
    if (fd_ < 0) {
        const int err = errno;
        Fail(err == ENOSPC || err == EDQUOT ? WriteFailed : OpenErrorCode(err, name_), std::strerror(err));
    }
    rewriting_ = true;
    ::fchmod(fd_, mode);
}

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
    std::size_t done = 0;
    while (done < recordSize_) {
        const ssize_t n = ::write(fd_, bytes + done, recordSize_ - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail(WriteFailed, n < 0 ? std::strerror(errno) : "nothing could be written");
        done += static_cast<std::size_t>(n);
    }
}

void RecordFile::Close() {
    if (fd_ < 0) return;
    if (rewriting_) {
        if (::fsync(fd_) != 0 && errno != EINVAL) Fail(WriteFailed, std::strerror(errno));
        if (::close(fd_) != 0) {
            fd_ = -1;
            Fail(WriteFailed, std::strerror(errno));
        }
        fd_ = -1;
        if (::rename(tempName_.c_str(), name_.c_str()) != 0) Fail(WriteFailed, std::strerror(errno));
        rewriting_ = false;
        return;
    }
    ::close(fd_);
    fd_ = -1;
}

}  // namespace platform
