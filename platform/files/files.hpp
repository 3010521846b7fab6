// SPDX-License-Identifier: GPL-2.0-or-later
// Files of fixed-size records in the working directory, and the fatal
// input/output error exit.
//
// Names are matched without regard to letter case: an existing file whose
// name matches is used under its own spelling. Every failure is fatal: the
// cleanup hook runs (the terminal front end restores the terminal there), one
// line "Runtime error N: <file>: <what went wrong>" goes to stderr, and the
// process exits with status N.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/files/file_lock.hpp"

namespace platform {

// The error numbers, which are also the exit statuses (the PC run time's
// numbers where it had one).
enum IoError : int {
    FileNotFound = 2,     // no file of that name (to read)
    PathNotFound = 3,     // a folder on the way is missing (or was removed), or the name is unusable
    TooManyOpenFiles = 4, // the process or the system is out of file handles
    AccessDenied = 5,     // no permission, read-only file or file system, a folder,
                          // pipe or device where the file should be, or another refusal
    ReadPastEnd = 100,    // the file ended before the record, or could not be read
    WriteFailed = 101,    // the disk is full, the file too large, or a write, the
                          // final flush or the rename over the old file failed
};

using CleanupHook = void (*)();
// Runs before the fatal message is printed.
void SetFatalCleanup(CleanupHook hook);
[[noreturn]] void FatalIoError(int code, std::string_view file, std::string_view what);
// Runs after the line has gone to stderr, with that line (no newline): the
// window shows it to a player who has no terminal.
using FatalReportHook = void (*)(const char* line);
void SetFatalReport(FatalReportHook hook);

// Runs after a rewritten file has been put in place (the browser front end
// writes it through to the browser's storage there).
using SavedHook = void (*)(const char* name);
void SetSavedHook(SavedHook hook);
// Calls it, for files written whole without RecordFile (whole_file.hpp).
void NotifySaved(const char* name);
// Runs after a file has been removed, with its name.
void SetRemovedHook(SavedHook hook);
void NotifyRemoved(const char* name);

// The name under which `name` exists in the working directory, or `name`
// itself when no file matches. Among several names that match without
// regard to case the first in byte order wins, whatever the spelling asked
// for, so every program reaches the same file.
std::string ResolveFileName(std::string_view name);

// For the exit signal handlers (async-signal-safe): removes the temporary
// file of the rewrite in progress, if there is one (save_temporary.cpp).
void RemovePendingTemporary();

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
