// SPDX-License-Identifier: GPL-2.0-or-later
// The files: record files, files read and written whole, the lists' lock; one
// way, small pieces up to the record file.
//
// Files of fixed-size records in the working directory: the top of the
// files, on the small pieces below it (file_host, file_errors, file_calls,
// save_temporary, file_lock), which never include it.
//
// Names are matched without regard to letter case: an existing file whose
// name matches is used under its own spelling. Every failure is fatal
// (FatalIoError in file_errors.hpp).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/files/file_calls.hpp"
#include "platform/files/file_errors.hpp"
#include "platform/files/file_host.hpp"
#include "platform/files/file_lock.hpp"
#include "platform/files/save_temporary.hpp"

namespace platform {

class RecordFile {
public:
    RecordFile() = default;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    // An unfinished rewrite is abandoned: the old file stays as it was.
    ~RecordFile();

    // Opens an existing regular file for reading. Never blocks: a pipe or a
    // device in its place is AccessDenied.
    void OpenExisting(std::string_view name, std::size_t recordSize);
    // The same, but false instead of a fatal error.
    bool TryOpenExisting(std::string_view name, std::size_t recordSize);
    // Creates the file, or empties it when it exists. The new contents go to
    // a temporary file in the same folder, which Close renames over the old
    // one (keeping its spelling), so the old file is never seen half-written.
    // Where the folder refuses the temporary file but the file itself may be
    // written (shared installations), Close writes it in place, whole.
    // Temporary files of this name left by a killed program (older than a
    // minute) are removed first. A name that is a symbolic link stays one:
    // the file it leads to is rewritten the same way, in its own folder; a
    // link to no file is FileNotFound.
    void Create(std::string_view name, std::size_t recordSize);
    // Reads the next record; fatal ReadPastEnd when the file ends first.
    void Read(void* record);
    // The same, but false instead of a fatal error.
    bool TryRead(void* record);
    void Write(const void* record);
    void Close();

private:
    [[noreturn]] void Fail(int code, std::string_view what);
    bool Open(std::string_view name, std::size_t recordSize, int& code, const char*& what);
    void WriteInPlace();
    std::string LinkTarget(const std::string& name);

    int fd_ = -1;
    std::size_t recordSize_ = 0;
    bool rewriting_ = false;
    bool inPlace_ = false;
    std::string name_;      // the file as the program knows it
    std::string target_;    // where a rewrite goes: name_, or the file its link leads to
    std::string tempName_;  // the rewrite in progress
    std::string contents_;  // an in-place rewrite, written whole at Close
};

}  // namespace platform
