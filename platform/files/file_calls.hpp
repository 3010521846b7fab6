// SPDX-License-Identifier: GPL-2.0-or-later
// What the record files, the save's temporary file and the list lock share:
// opening regular files only, and the error number of a failed open.
#pragma once

#include <string>

namespace platform {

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
