// SPDX-License-Identifier: GPL-2.0-or-later
#include "web/stored_files.hpp"

#include "platform/browser/page.hpp"
#include "platform/files.hpp"

namespace web {

namespace {

void StoreAfterSave(const char* name) {
    // Zero means the page stored the file; any other result is reported as a failed write.
    if (tmb_page_store_file(name) != 0)
        platform::FatalIoError(platform::WriteFailed, name,
                               "the browser's storage refused the file (private mode or no space left)");
}

// Turns the page's int answer into the hook's bool: nonzero means the lock was taken.
bool TakeLock(const char* name, int timeoutMs) { return tmb_page_lock_file(name, timeoutMs) != 0; }

}  // namespace

// Call before the first save: a file saved earlier does not pass through StoreAfterSave.
void KeepFilesInBrowserStorage() {
    platform::SetSavedHook(StoreAfterSave);
    platform::SetLockHooks({TakeLock, tmb_page_unlock_file});
}

}  // namespace web
