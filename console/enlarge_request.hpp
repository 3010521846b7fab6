// SPDX-License-Identifier: GPL-2.0-or-later
// The request to enlarge a front end that is too small, in the program's
// language. The front end asks for the words each time it shows them, so a
// language switched in the menu is followed at once.
#pragma once

#include <cstdint>

#include "platform/seam/machine.hpp"

namespace console {

// The words for `language`; English for a code without a language.
platform::EnlargeRequest EnlargeRequestFor(std::uint8_t language);

// Hands the request to `machine`, following `language` (which must outlive it).
void AskToEnlargeIn(platform::Machine& machine, const std::uint8_t& language);

}  // namespace console
