// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/hosts/browser/stored_files.hpp"

#include <strings.h>

#include <cstring>
#include <utility>

#include "platform/hosts/browser/page.hpp"
#include "platform/files/files.hpp"

namespace platform::browser {

namespace {

// A recorded game that the storage refuses never stops the game: the page
// has said so, and the lists and the language are what must be kept.
bool IsRecording(const char* name) {
    const std::size_t length = std::strlen(name);
    return length >= 4 && strcasecmp(name + length - 4, ".rec") == 0;
}

void StoreAfterSave(const char* name) {
    if (tmb_page_store_file(name) != 0 && !IsRecording(name))
        platform::FatalIoError(platform::WriteFailed, name,
                               "the browser's storage refused the file (private mode or no space left)");
}

std::vector<std::string> kept;

// A file the program removed goes from the storage too; one the storage
// will not let go is noted, so that nothing calls it removed.
void RemoveFromStorage(const char* name) {
    if (tmb_page_remove_file(name) != 0) kept.emplace_back(name);
}

bool TakeLock(const char* name, int timeoutMs) { return tmb_page_lock_file(name, timeoutMs) != 0; }

}  // namespace

void KeepFilesInBrowserStorage() {
    platform::SetSavedHook(StoreAfterSave);
    platform::SetRemovedHook(RemoveFromStorage);
    platform::SetLockHooks({TakeLock, tmb_page_unlock_file});
}

std::vector<std::string> TakeKeptInStorage() { return std::exchange(kept, {}); }

}  // namespace platform::browser
