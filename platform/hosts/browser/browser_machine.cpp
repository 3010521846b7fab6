// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/hosts/browser/browser_machine.hpp"

#include <emscripten/emscripten.h>
#include <sys/stat.h>

#include "platform/hosts/browser/frame.hpp"
#include "platform/hosts/browser/page.hpp"
#include "platform/hosts/browser/screen_keys.hpp"
#include "platform/seam/pc_text.hpp"

namespace platform {

namespace {

using browser::ExtendedKey;
using browser::HoldKey;

// Every look at the keys returns to the browser's event loop, so a loop that
// polls the keyboard gives the page its turn at most this often; and
// back-to-back delays are timed from where the last one should have ended,
// so the browser's late timers do not add up in a loop of short delays.
constexpr pc_core::PcCore::Pace PagePace{20 * pc_core::NsPerMs, 8 * pc_core::NsPerMs};

double MsOf(std::int64_t ns) { return static_cast<double>(ns) / static_cast<double>(pc_core::NsPerMs); }

// The machine the page's keys go to: a program runs one at a time.
BrowserMachine* live = nullptr;

}  // namespace

BrowserMachine::BrowserMachine() : PcCore(PagePace) {
    // Emscripten's C library starts with a umask of 0777, which would give
    // every new file no permissions at all.
    ::umask(022);
    StartClock();
    live = this;
    tmb_page_machine(1);
}

BrowserMachine::~BrowserMachine() {
    tmb_page_speaker(0, tmb_page_now());
    live = nullptr;
    tmb_page_machine(0);
    // What the program's last step left (a cleared screen, say) stays on the
    // page; drawn now, as the picture's memory goes with the program.
    Present();
    tmb_page_draw_now();
}

void BrowserMachine::HandleKeyEvent(int event) {
    if (event == HoldKey) {
        PutKey({KeyEvent::Hold, 0});
    } else if (event >= ExtendedKey && event < ExtendedKey + 256) {
        PutKey({KeyEvent::Extended, static_cast<std::uint8_t>(event - ExtendedKey)});
    } else if (event == 8 || event == 9 || event == 13 || event == 27 || (event >= 32 && event < 127)) {
        PutKey({KeyEvent::Code, static_cast<std::uint8_t>(event)});
    } else if (event >= 128 && event <= 0x10FFFF) {
        // Only the upper half: a glyph of the control range would arrive as
        // a control code.
        const int code = PcCodeOf(static_cast<char32_t>(event));
        if (code >= 128) PutKey({KeyEvent::Code, static_cast<std::uint8_t>(code)});
    }
    // Anything else is no PC key.
}

std::int64_t BrowserMachine::HostNowNs() { return static_cast<std::int64_t>(tmb_page_now() * 1e6); }

std::int64_t BrowserMachine::HostDayNs() {
    const double ms = tmb_page_local_ms();
    return ms > 0 ? static_cast<std::int64_t>(ms * 1e6) : 0;
}

void BrowserMachine::HostWait(std::int64_t deadlineNs, bool wakeOnKey) {
    const std::int64_t now = HostNowNs();
    // The page's keys reach the ring while the program sleeps (tmb_page_key).
    tmb_page_sleep(deadlineNs < 0 ? -1 : (deadlineNs > now ? MsOf(deadlineNs - now) : 0), wakeOnKey ? 1 : 0);
}

std::uint64_t BrowserMachine::HostPresent(std::uint64_t frame) {
    return browser::PresentFrame(Screen(), Console().CursorColumn(), Console().CursorRow(), frame);
}

void BrowserMachine::HostSound(std::uint16_t hz, std::int64_t atNs) { tmb_page_speaker(hz, MsOf(atNs)); }

// A hidden tab keeps the game where it is; the clock goes on.
bool BrowserMachine::HostStopped() { return tmb_page_hidden() != 0; }

void BrowserMachine::Showing(ScreenKind screen, std::uint8_t language) {
    const browser::ScreenKeys keys = browser::KeysOf(screen);
    tmb_page_showing(keys.Name, keys.Keys, keys.Tap, keys.Swipes ? 1 : 0, keys.Typing ? 1 : 0, language);
}

void BrowserMachine::ReplayView(bool paused, int speedEighths) { tmb_page_replay(paused ? 1 : 0, speedEighths); }

}  // namespace platform

extern "C" EMSCRIPTEN_KEEPALIVE void tmb_page_key(int event) {
    if (platform::live != nullptr) platform::live->HandleKeyEvent(event);
}
