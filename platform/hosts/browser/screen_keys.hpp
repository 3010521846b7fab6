// SPDX-License-Identifier: GPL-2.0-or-later
// What each screen reads, for the page's on-screen keys: handed to the page
// with the screen hint, so the page keeps only how a key looks.
#pragma once

#include <string_view>

#include "platform/hosts/browser/page_keys.hpp"
#include "platform/seam/machine.hpp"

namespace platform::browser {

struct ScreenKeys {
    const char* Name;  // the page's name for the screen (body's data-screen)
    const char* Keys;  // page key names between spaces
    const char* Tap;   // what a tap on the picture gives, "" for nothing
    bool Swipes;       // swipes steer (Left, Right, Down)
    bool Typing;       // typed text is read (the system keyboard comes up)
};

constexpr ScreenKeys KeysOf(ScreenKind screen) {
    switch (screen) {
    case ScreenKind::Title: return {"title", "Enter F2 Esc", "Enter", false, false};
    case ScreenKind::Menu: return {"menu", "Up Down Enter 1 2 3 4 F1 F2 F3 X", "Enter", false, false};
    case ScreenKind::Info: return {"info", "PgUp PgDn Esc", "", false, false};
    case ScreenKind::LevelChoice: return {"level-choice", "1 2 3 4 5 6 7 8 9 0 Backspace Enter Esc", "", false, false};
    case ScreenKind::Play: return {"play", "Left Down Right Esc Pause", "", true, false};
    case ScreenKind::NameEntry: return {"name-entry", "Backspace Enter Esc", "", false, true};
    case ScreenKind::AnyKey: return {"any-key", "Enter", "Enter", false, false};
    case ScreenKind::ResetMenu: return {"reset-menu", "1 2 3 4 9 Esc", "", false, false};
    // Esc stops, Space pauses, Right and Left change the speed; after the
    // end any of them goes back.
    case ScreenKind::Replay: return {"replay", "Left Right Esc Space", "Space", false, false};
    }
    return {"", "", "", false, false};
}

namespace detail {

constexpr bool IsPageKey(std::string_view name) {
    for (const PageKey& key : PageKeys)
        if (key.Name == name) return true;
    return false;
}

constexpr bool AllPageKeys(const ScreenKeys& screen) {
    std::string_view keys = screen.Keys;
    while (!keys.empty()) {
        const std::size_t end = keys.find(' ');
        if (!IsPageKey(keys.substr(0, end))) return false;
        if (end == std::string_view::npos) break;
        keys.remove_prefix(end + 1);
    }
    return *screen.Tap == '\0' || IsPageKey(screen.Tap);
}

constexpr bool EveryScreenNamesPageKeys() {
    for (int kind = 0; kind <= static_cast<int>(ScreenKind::Replay); ++kind)
        if (!AllPageKeys(KeysOf(static_cast<ScreenKind>(kind)))) return false;
    return true;
}

}  // namespace detail

static_assert(detail::EveryScreenNamesPageKeys(), "a screen names a key the page does not know");

}  // namespace platform::browser
