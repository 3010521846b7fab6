// SPDX-License-Identifier: GPL-2.0-or-later
// The files: record files, files read and written whole, the lists' lock; one
// way, small pieces up to the record file.
//
// The temporary file a rewrite goes to before it is renamed over the old
// file, kept where the exit signal handlers can remove it: a killed save
// leaves neither a half-written list nor a stray temporary file.
#pragma once

#include <string>

namespace platform {

// Makes ".<base>.XXXXXX" beside `target` (a file name with its folder, if
// any), first removing those of that name a killed program left. The file
// descriptor, or -1 with `err` set.
int MakeSaveTemporary(const std::string& target, std::string& tempName, int& err);
// Renames it over `target`; 0, or the errno of the failed rename (the
// temporary file then stays pending).
int PutSaveTemporaryInPlace(const std::string& tempName, const std::string& target);
// Removes it: the rewrite is abandoned.
void DropSaveTemporary(const std::string& tempName);

// For the exit signal handlers (async-signal-safe): removes the temporary
// file of the rewrite in progress, if there is one.
void RemovePendingTemporary();


}  // namespace platform
