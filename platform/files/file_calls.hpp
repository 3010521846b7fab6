// SPDX-License-Identifier: GPL-2.0-or-later
// The files: record files, files read and written whole, the lists' lock; one
// way, small pieces up to the record file.
//
// What the record files, the save's temporary file and the list lock share:
// names matched without regard to case, opening regular files only, and the
// error number of a failed open.
#pragma once

#include <string>
#include <string_view>

#include "platform/files/file_errors.hpp"

namespace platform {

// The name under which `name` exists in the working directory, or `name`
// itself when no file matches. Among several names that match without
// regard to case the first in byte order wins, whatever the spelling asked
// for, so every program reaches the same file.
std::string ResolveFileName(std::string_view name);

// The folder part of a name ("." when it has none).
std::string FolderOf(const std::string& name);

// The IoError for errno `err` from opening `name`.
int OpenErrorCode(int err, const std::string& name);
// Its words for the fatal line.
const char* OpenErrorText(int code, int err);

// Opens without blocking (a pipe would wait for a writer forever) and takes
// regular files only. -1 with `code` and `what` set on failure.
int OpenRegular(const std::string& name, int flags, int& code, const char*& what);

// Sleeps through signals that do not end the process.
void SleepMs(int ms);

}  // namespace platform
