// SPDX-License-Identifier: GPL-2.0-or-later
// The working folder kept in the browser's storage (web/storage.js): every
// save written through, score-list locks shared with the other tabs.
#pragma once

namespace web {

void KeepFilesInBrowserStorage();

}  // namespace web
