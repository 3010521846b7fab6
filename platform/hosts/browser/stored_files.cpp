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

std::vector<std::string> kept;

// The files written through to the browser's storage, and the lists'
// locks shared between the page's tabs.
struct StorageFiles final : platform::FileHost {
    void Saved(const char* name) override {
        if (tmb_page_store_file(name) != 0 && !IsRecording(name))
            platform::FatalIoError(platform::WriteFailed, name,
                                   "the browser's storage refused the file (private mode or no space left)");
    }
    // A file the program removed goes from the storage too; one the storage
    // will not let go is noted, so that nothing calls it removed.
    void Removed(const char* name) override {
        if (tmb_page_remove_file(name) != 0) kept.emplace_back(name);
    }
    bool SharesLocks() const override { return true; }
    bool TakeLock(const char* name, int timeoutMs) override { return tmb_page_lock_file(name, timeoutMs) != 0; }
    void ReleaseLock(const char* name) override { tmb_page_unlock_file(name); }
};

}  // namespace

void KeepFilesInBrowserStorage() {
    static StorageFiles files;
    static const platform::FileHostScope handedOver(files);
}

std::vector<std::string> TakeKeptInStorage() { return std::exchange(kept, {}); }

}  // namespace platform::browser
