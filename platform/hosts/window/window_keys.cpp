// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/hosts/window/window_keys.hpp"

#include "platform/seam/pc_keys.hpp"
#include "platform/seam/pc_text.hpp"

namespace platform::window {

namespace {

KeyMeaning Code(std::uint8_t code) { return {KeyAction::Key, {KeyEvent::Code, code}}; }
KeyMeaning Extended(std::uint8_t scan) { return {KeyAction::Key, {KeyEvent::Extended, scan}}; }
KeyMeaning Event(KeyEvent::Kind kind) { return {KeyAction::Key, {kind, 0}}; }

// The scan code of a key without a character, 0 = none. With Num Lock off
// the keypad's digits are its cursor keys; with it on they type digits.
std::uint8_t ScanCodeOf(SDL_Keycode key, bool numLock) {
    using namespace ScanCode;
    if (key >= SDLK_F1 && key <= SDLK_F10) return Fn(1 + (key - SDLK_F1));
    switch (key) {
    case SDLK_HOME: return Home;
    case SDLK_UP: return Up;
    case SDLK_PAGEUP: return PgUp;
    case SDLK_LEFT: return Left;
    case SDLK_RIGHT: return Right;
    case SDLK_END: return End;
    case SDLK_DOWN: return Down;
    case SDLK_PAGEDOWN: return PgDn;
    case SDLK_INSERT: return Ins;
    case SDLK_DELETE: return Del;
    default: break;
    }
    if (numLock) return 0;
    switch (key) {
    case SDLK_KP_7: return Home;
    case SDLK_KP_8: return Up;
    case SDLK_KP_9: return PgUp;
    case SDLK_KP_4: return Left;
    case SDLK_KP_6: return Right;
    case SDLK_KP_1: return End;
    case SDLK_KP_2: return Down;
    case SDLK_KP_3: return PgDn;
    case SDLK_KP_0: return Ins;
    case SDLK_KP_PERIOD: return Del;
    default: return 0;
    }
}

}  // namespace

KeyMeaning MeaningOfKey(SDL_Keycode key, std::uint16_t mod, bool repeat) {
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    const bool alt = (mod & KMOD_ALT) != 0;
    const bool shift = (mod & KMOD_SHIFT) != 0;
    const bool gui = (mod & KMOD_GUI) != 0;
    const bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;

    if ((key == SDLK_F11 && !ctrl && !alt) || (enter && alt && !ctrl))
        return {repeat ? KeyAction::None : KeyAction::ToggleFullScreen, {}};
    if (key == SDLK_PAUSE || (ctrl && !alt && key == SDLK_s)) return repeat ? KeyMeaning{} : Event(KeyEvent::Hold);
    if (ctrl && !alt && key == SDLK_c) return Event(KeyEvent::Interrupt);
    // The terminal never sees a modified key as the plain one.
    if (ctrl || alt || gui) return {};

    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Code(ControlCode::Enter);
    case SDLK_ESCAPE: return Code(ControlCode::Esc);
    case SDLK_BACKSPACE: return Code(ControlCode::Backspace);
    case SDLK_TAB: return shift ? KeyMeaning{} : Code(ControlCode::Tab);
    default: break;
    }
    if (shift) return {};
    if (const std::uint8_t scan = ScanCodeOf(key, (mod & KMOD_NUM) != 0); scan != 0) return Extended(scan);
    return {};
}

bool TakesTextWith(std::uint16_t mod) { return (mod & (KMOD_CTRL | KMOD_LALT | KMOD_GUI)) == 0; }

int TypedCode(char32_t ch) {
    if (ch >= 0x20 && ch < 0x7F) return static_cast<int>(ch);
    if (ch < 0x80) return -1;
    // Only the upper half: a glyph of the control range would arrive as a
    // control code (☺ as Ctrl+A).
    const int code = PcCodeOf(ch);
    return code >= 128 ? code : -1;
}

}  // namespace platform::window
