// SPDX-License-Identifier: GPL-2.0-or-later
// The page's working folder on a first visit, as any game folder is seeded
// (tools/seed/seed.hpp); a new language file takes the first language of the
// browser's navigator.languages that the game speaks.
#pragma once

namespace web {

void SeedWorkingFolder();

}  // namespace web
