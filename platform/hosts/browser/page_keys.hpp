// SPDX-License-Identifier: GPL-2.0-or-later
// The PC's keys as the page names them: the on-screen keys' names (their
// accessible names), the browser's KeyboardEvent.key for each, and the key
// event the machine takes (page.hpp). The page's JavaScript gets this table
// at build time (web/shared_constants.cpp).
#pragma once

#include <array>
#include <string_view>

#include "platform/hosts/browser/page.hpp"
#include "platform/seam/pc_keys.hpp"

namespace platform::browser {

struct PageKey {
    std::string_view Name;
    std::string_view BrowserKey;  // "" for a key the page only offers on screen
    int Event;
};

constexpr int Scan(std::uint8_t scan) { return ExtendedKey + scan; }

inline constexpr std::array PageKeys{
    PageKey{"F1", "F1", Scan(ScanCode::F1)},       PageKey{"F2", "F2", Scan(ScanCode::F2)},
    PageKey{"F3", "F3", Scan(ScanCode::F3)},       PageKey{"F4", "F4", Scan(ScanCode::F4)},
    PageKey{"F5", "F5", Scan(ScanCode::F5)},       PageKey{"F6", "F6", Scan(ScanCode::F6)},
    PageKey{"F7", "F7", Scan(ScanCode::F7)},       PageKey{"F8", "F8", Scan(ScanCode::F8)},
    PageKey{"F9", "F9", Scan(ScanCode::F9)},       PageKey{"F10", "F10", Scan(ScanCode::F10)},
    PageKey{"Home", "Home", Scan(ScanCode::Home)}, PageKey{"Up", "ArrowUp", Scan(ScanCode::Up)},
    PageKey{"PgUp", "PageUp", Scan(ScanCode::PgUp)}, PageKey{"Left", "ArrowLeft", Scan(ScanCode::Left)},
    PageKey{"Right", "ArrowRight", Scan(ScanCode::Right)}, PageKey{"End", "End", Scan(ScanCode::End)},
    PageKey{"Down", "ArrowDown", Scan(ScanCode::Down)}, PageKey{"PgDn", "PageDown", Scan(ScanCode::PgDn)},
    PageKey{"Ins", "Insert", Scan(ScanCode::Ins)}, PageKey{"Del", "Delete", Scan(ScanCode::Del)},
    PageKey{"Enter", "Enter", ControlCode::Enter}, PageKey{"Esc", "Escape", ControlCode::Esc},
    PageKey{"Backspace", "Backspace", ControlCode::Backspace}, PageKey{"Tab", "Tab", ControlCode::Tab},
    PageKey{"Pause", "Pause", HoldKey},
    // Character keys on the on-screen pad send what the PC key sends unshifted.
    PageKey{"Space", "", ' '}, PageKey{"X", "", 'x'},
    PageKey{"0", "", '0'}, PageKey{"1", "", '1'}, PageKey{"2", "", '2'}, PageKey{"3", "", '3'},
    PageKey{"4", "", '4'}, PageKey{"5", "", '5'}, PageKey{"6", "", '6'}, PageKey{"7", "", '7'},
    PageKey{"8", "", '8'}, PageKey{"9", "", '9'},
};

}  // namespace platform::browser
