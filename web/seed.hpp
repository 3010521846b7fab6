// SPDX-License-Identifier: GPL-2.0-or-later
// The page's working folder on a first visit: the default language file and
// the four default score lists, each only where it is missing.
#pragma once

namespace web {

void SeedWorkingFolder();

}  // namespace web
