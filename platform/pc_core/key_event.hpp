// SPDX-License-Identifier: GPL-2.0-or-later
// The core: the PC's behaviour written once for every host, behind a few host
// calls.
//
// One key as a host hands it to the PC: a code, a key without a character,
// or one of the keys the PC itself acts on (the hold, suspend, interrupt).
#pragma once

#include <cstdint>

namespace platform {

struct KeyEvent {
    enum Kind : std::uint8_t {
        Code,       // one code: a character, or 8/9/13/27
        Extended,   // a key without a character: 0, then `code` (its scan code)
        Hold,       // Pause or Ctrl+S
        Suspend,    // Ctrl+Z
        Interrupt,  // Ctrl+C
    };
    Kind kind = Code;
    std::uint8_t code = 0;

    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

}  // namespace platform
