// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/io.hpp"

namespace clean {

// The reset tool's menu loop, until 9 or Esc. A reset list's recordings are
// removed with it; one that could not be is a line in `problems` (when given)
// for stderr once the screen is given back.
void RunCleanMenu(console::Io& io, std::uint8_t language, std::vector<std::string>* problems = nullptr);

}  // namespace clean
