// SPDX-License-Identifier: GPL-2.0-or-later
// The files: record files, files read and written whole, the lists' lock; one
// way, small pieces up to the record file.
//
// The error numbers of the files and the fatal input/output error exit.
// Every failure of a record file is fatal: one line "Runtime error N:
// <file>: <what went wrong>" goes to stderr, and the process exits with
// status N.
#pragma once

#include <string_view>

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

// The fatal exit: the host's BeforeFatalLine, the line on stderr, the
// host's AfterFatalLine, and exit(code).
[[noreturn]] void FatalIoError(int code, std::string_view file, std::string_view what);

}  // namespace platform
