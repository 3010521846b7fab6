// SPDX-License-Identifier: GPL-2.0-or-later
// The working folder kept in the browser's storage (storage.js): every save
// written through, score-list locks shared with the other tabs.
#pragma once

#include <string>
#include <vector>

namespace platform::browser {

void KeepFilesInBrowserStorage();

// The files removed from the folder that the storage kept, since the last
// call (the storage has said so on the page; the program may say more).
std::vector<std::string> TakeKeptInStorage();

}  // namespace platform::browser
