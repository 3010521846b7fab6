// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstdint>

#include "console/io.hpp"

namespace clean {

// The reset tool's menu loop, until 9 or Esc.
void RunCleanMenu(console::Io& io, std::uint8_t language);

}  // namespace clean
