// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/hosts/terminal/terminal_caps.hpp"

#include <cstddef>
#include <cstring>

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

namespace platform {

namespace {

// Capability strings without their padding ($<5>, $<2*/>): delays for
// terminals at serial speeds, which would otherwise reach the screen as text.
char capPool[4096];
// Index of the next free byte in capPool. Load sets it back to 0, so strings from an earlier Load
// get overwritten.
std::size_t capPoolUsed = 0;

// Copies text into the pool, skipping from each "$<" through the next '>'; a "$<" with no '>'
// after it is copied as it stands. "ab$<5>" stores a, b and the NUL, and capPoolUsed grows by 3.
const char* WithoutPadding(const char* text) {
    char* out = capPool + capPoolUsed;
    std::size_t n = 0;
    for (const char* p = text; *p != '\0';) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = std::strchr(p, '>');
            if (end != nullptr) {
                p = end + 1;
                continue;
            }
        }
        // Keeps a byte for the NUL. When the pool is full the caller gets text itself, and
        // capPoolUsed stays put, so the next string overwrites the partial copy.
        if (capPoolUsed + n + 1 >= sizeof capPool) return text;
        out[n++] = *p++;
    }
    out[n] = '\0';
    capPoolUsed += n + 1;
    return out;
}

void Take(const char* name, const char*& into) {
    const char* text = tigetstr(name);
    // Null (absent) and -1 (not a string capability) both leave into as the caller set it.
    if (text != nullptr && text != reinterpret_cast<const char*>(-1)) into = WithoutPadding(text);
}

void Take(const char* name, bool& into) {
    const int flag = tigetflag(name);
    // Only -1, not a boolean capability, keeps the default; an absent flag reads 0 and turns a
    // default of true off.
    if (flag >= 0) into = flag > 0;
}

}  // namespace

bool TerminalCaps::Load(const char* name, TerminalCaps& caps) {
    int error = 0;
    // With a non-null error pointer setupterm returns on failure instead of ending the program;
    // caps is still untouched then.
    if (setupterm(name, 1, &error) != OK) return false;
    capPoolUsed = 0;
    caps = TerminalCaps{};
    Take("cup", caps.cup);
    Take("sgr0", caps.sgr0);
    Take("bold", caps.bold);
    Take("blink", caps.blink);
    Take("rev", caps.reverse);
    Take("clear", caps.clear);
    Take("civis", caps.civis);
    Take("cnorm", caps.cnorm);
    // Entered only where the terminal has them; left in any case.
    caps.smcup = nullptr;
    caps.smkx = nullptr;
    Take("smcup", caps.smcup);
    Take("rmcup", caps.rmcup);
    Take("smkx", caps.smkx);
    Take("rmkx", caps.rmkx);
    // Cleared first, so a missing capability reads as null and not as the ANSI default.
    caps.hpa = nullptr;
    caps.cuf = nullptr;
    caps.cub = nullptr;
    caps.cud1 = nullptr;
    Take("hpa", caps.hpa);
    Take("cuf", caps.cuf);
    Take("cub", caps.cub);
    Take("cud1", caps.cud1);
    caps.ich1 = caps.ich = caps.smir = caps.rmir = nullptr;
    Take("ich1", caps.ich1);
    Take("ich", caps.ich);
    Take("smir", caps.smir);
    Take("rmir", caps.rmir);
    Take("acsc", caps.acsc);
    Take("smacs", caps.smacs);
    Take("rmacs", caps.rmacs);
    Take("am", caps.autoMargins);
    Take("xenl", caps.newlineGlitch);
    Take("bce", caps.backColourErase);
    Take("msgr", caps.moveInStandout);
    // A missing number is negative, which Mode turns into Mono.
    caps.colours = tigetnum("colors");
    caps.pairs = tigetnum("pairs");
    // A terminal that names no colour sequence shows no colour.
    caps.setaf = nullptr;
    caps.setab = nullptr;
    Take("setaf", caps.setaf);
    Take("setab", caps.setab);
    if (caps.setaf == nullptr || caps.setab == nullptr) caps.colours = 0;
    return true;
}

void TerminalCaps::Unload() {
    // Clearing cur_term afterwards makes a second call harmless.
    if (cur_term != nullptr) del_curterm(cur_term);
    cur_term = nullptr;
}

// The richest mode is tested first and both limits must hold: 256 colours with 64 pairs falls
// through to Ansi8.
ColourMode TerminalCaps::Mode() const {
    if (colours >= 0x1000000 && pairs > 128) return ColourMode::Direct;
    if (colours >= 256 && pairs > 128) return ColourMode::Xterm256;
    if (colours >= 16 && pairs > 128) return ColourMode::Ansi16;
    if (colours >= 8 && pairs >= 64) return ColourMode::Ansi8;
    return ColourMode::Mono;
}

}  // namespace platform
