// SPDX-License-Identifier: GPL-2.0-or-later
// Bytes the renderer sends for the title's light sweep and the menu's blink,
// against the least the changed cells need in the terminal's encoding.
//   bytes_bench [TERM name, default tmux-256color]
// BYTES_BENCH_SHOW=1 also prints the first frames of each screen as text.
// Both screens run on a virtual clock (so 20 s take a moment); a frame goes
// out at every wait, as on the terminal.
//
// The least of a frame is a lower estimate for any drawing order:
//   - the UTF-8 bytes of every changed cell (a blank whose foreground alone
//     changed is not a change: it looks the same);
//   - per horizontal run of changed cells, one cursor move from the end of
//     the run before it: the shortest of the terminal's full address, a move
//     along the row (column address, right or left), a line feed and such a
//     move for the next row, or writing over the gap on the same row when the
//     gap looks as it would anyway;
//   - within a run, where the look changes: the shorter of that change of
//     look and the shortest move into the cell;
//   - per look in the frame not already set that way: its shortest
//     sequence.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "console/io.hpp"
#include "game/flow/main_menu.hpp"
#include "game/flow/title_screen.hpp"
#include "platform/seam/pc_text.hpp"
#include "platform/hosts/terminal/renderer.hpp"

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>
#undef lines
#undef columns

namespace {

using platform::CellLook;
using platform::ColourMode;
using platform::LookOf;
using platform::TextScreen;
using Cells = std::array<std::uint8_t, TextScreen::Bytes>;

std::size_t Utf8Length(std::uint8_t code) {
    const char32_t ch = platform::Cp437[code];
    return ch < 0x80 ? 1 : ch < 0x800 ? 2 : 3;
}

bool Blank(std::uint8_t ch) { return ch == 0 || ch == ' ' || ch == 0xFF; }

std::size_t Length(const char* text) { return text != nullptr ? std::strlen(text) : 0; }

// SGR parameters of a capability expanded, without ESC [ and m.
std::size_t ParamLength(const char* text) {
    const std::size_t n = Length(text);
    return n >= 3 ? n - 3 : n;
}

class Costs {
public:
    Costs(const platform::TerminalCaps& caps, ColourMode mode) : caps_(caps), mode_(mode) {}

    std::size_t Cup(int row, int column) const { return Length(tiparm(caps_.cup, row, column)); }
    std::size_t Hpa(int column) const { return caps_.hpa ? Length(tiparm(caps_.hpa, column)) : 99; }
    std::size_t Cuf(int n) const { return caps_.cuf && n > 0 ? Length(tiparm(caps_.cuf, n)) : 99; }
    std::size_t Cub(int n) const { return caps_.cub && n > 0 ? Length(tiparm(caps_.cub, n)) : 99; }
    std::size_t Along(int from, int to) const {
        return from == to ? 0 : std::min(Hpa(to), to > from ? Cuf(to - from) : Cub(from - to));
    }
    std::size_t Down() const { return caps_.cud1 ? Length(caps_.cud1) : 99; }
    std::size_t MoveInto(int row, int column) const {
        return std::min({Cup(row, column), Hpa(column), Cuf(1)});
    }

    // One sequence taking the terminal from look `from` to look `to`.
    std::size_t Sgr(std::uint8_t from, std::uint8_t to) const {
        if (from == to) return 0;
        const CellLook a = LookOf(from, mode_), b = LookOf(to, mode_);
        std::size_t params = 0, count = 0;
        auto add = [&](std::size_t n) {
            params += n;
            ++count;
        };
        const bool reset = (a.bold && !b.bold) || (a.blink && !b.blink) || (a.reverse && !b.reverse);
        if (reset) add(1);
        if (b.bold && (reset || !a.bold)) add(ParamLength(caps_.bold));
        if (b.blink && (reset || !a.blink)) add(ParamLength(caps_.blink));
        if (b.reverse && (reset || !a.reverse)) add(ParamLength(caps_.reverse));
        if (mode_ != ColourMode::Mono) {
            if (reset || a.foreground != b.foreground) add(ParamLength(tiparm(caps_.setaf, b.foreground)));
            if (reset || a.background != b.background) add(ParamLength(tiparm(caps_.setab, b.background)));
        }
        return count == 0 ? 0 : 3 + params + count - 1;
    }

    bool Alike(std::uint8_t ch, std::uint8_t attr, std::uint8_t other) const {
        if (attr == other) return true;
        if (!Blank(ch)) return false;
        const CellLook a = LookOf(attr, mode_), b = LookOf(other, mode_);
        return a.background == b.background && a.reverse == b.reverse;
    }

private:
    platform::TerminalCaps caps_;
    ColourMode mode_;
};

// What a frame changed needs at the least; `shown` is what the terminal has.
std::size_t Least(const Costs& costs, const Cells& shown, const Cells& now,
                  std::uint8_t lookBefore) {
    auto changed = [&](int row, int column) {
        const std::size_t at = static_cast<std::size_t>((row * TextScreen::Columns + column) * 2);
        return now[at] != shown[at] || !costs.Alike(now[at], now[at + 1], shown[at + 1]);
    };
    auto ch = [&](int row, int column) { return now[static_cast<std::size_t>((row * 80 + column) * 2)]; };
    auto attr = [&](int row, int column) { return now[static_cast<std::size_t>((row * 80 + column) * 2 + 1)]; };
    std::size_t total = 0;
    std::set<std::uint8_t> looks, setOnTheWay;
    int lastRow = -1, lastEnd = -1;
    std::uint8_t lastAttr = lookBefore;
    for (int row = 0; row < TextScreen::Rows; ++row) {
        for (int column = 0; column < TextScreen::Columns; ++column) {
            if (!changed(row, column)) continue;
            const bool runStart = column == 0 || !changed(row, column - 1);
            if (runStart) {
                std::size_t move = costs.Cup(row, column);
                if (row == lastRow + 1) move = std::min(move, costs.Down() + costs.Along(lastEnd, column));
                if (row == lastRow) {
                    move = std::min(move, costs.Along(lastEnd, column));
                    std::size_t gap = 0;
                    bool alike = true;
                    for (int c = lastEnd; c < column && alike; ++c) {
                        alike = costs.Alike(ch(row, c), attr(row, c), lastAttr);
                        gap += Utf8Length(ch(row, c));
                    }
                    if (alike) move = std::min(move, gap);
                }
                total += move;
            } else if (attr(row, column) != attr(row, column - 1) &&
                       !costs.Alike(ch(row, column), attr(row, column), attr(row, column - 1))) {
                const std::size_t sgr = costs.Sgr(attr(row, column - 1), attr(row, column));
                const std::size_t move = costs.MoveInto(row, column);
                total += std::min(sgr, move);
                if (sgr <= move) setOnTheWay.insert(attr(row, column));
            }
            total += Utf8Length(ch(row, column));
            looks.insert(attr(row, column));
            lastRow = row;
            lastEnd = column + 1;
            lastAttr = attr(row, column);
        }
    }
    for (const std::uint8_t look : looks) {
        if (look == lookBefore || setOnTheWay.count(look) != 0) continue;
        std::size_t best = costs.Sgr(lookBefore, look);
        for (const std::uint8_t other : looks)
            if (other != look) best = std::min(best, costs.Sgr(other, look));
        total += best;
    }
    return total;
}

struct Figures {
    std::size_t bytes = 0, least = 0, frames = 0, worstFrameBytes = 0, worstFrameLeast = 0;
    double worstRatio = 0;
};

class VirtualTerminal final : public platform::Machine {
public:
    VirtualTerminal(const platform::TerminalCaps& caps, double countFromMs, double untilMs, std::uint8_t key)
        : costs_(caps, caps.Mode()), countFrom_(countFromMs), until_(untilMs), key_(key) {
        renderer_.Configure(caps, caps.Mode());
        renderer_.SetSize(TextScreen::Rows, TextScreen::Columns);
    }

    bool KeyPressed() override {
        Flush();
        return now_ >= until_;
    }
    std::uint8_t ReadKey() override {
        Flush();
        if (now_ < until_) now_ = until_;
        return key_;
    }
    void Sound(std::uint16_t) override {}
    void NoSound() override {}
    platform::TimeOfDay GetTime() override {
        now_ += 0.01;
        const long hundredths = static_cast<long>(now_ / 10);
        lastTickStart_ = static_cast<double>(hundredths) * 10;
        platform::TimeOfDay t;
        t.Hour = 12;
        t.Minute = static_cast<std::uint16_t>(hundredths / 6000 % 60);
        t.Second = static_cast<std::uint16_t>(hundredths / 100 % 60);
        t.Hundredths = static_cast<std::uint16_t>(hundredths % 100);
        return t;
    }
    void Delay(std::uint16_t ms) override {
        Flush();
        now_ += ms;
    }
    void Idle(std::uint32_t ms, bool endOnKey) override {
        Flush();
        double to = lastTickStart_ + ms;
        if (endOnKey && until_ < to) to = until_;
        if (to > now_) now_ = to;
    }

    const Figures& Result() const { return figures_; }
    double CountedMs() const { return until_ - countFrom_; }

private:
    static void Count(void* self, const char* text, std::size_t length) {
        auto* t = static_cast<VirtualTerminal*>(self);
        t->frameBytes_ += length;
        if (std::getenv("BYTES_BENCH_SHOW") && t->now_ >= t->countFrom_ && t->shownFrames_ < 4) {
            ++t->shownFrames_;
            for (std::size_t i = 0; i < length; ++i) {
                const auto c = static_cast<unsigned char>(text[i]);
                if (c == 0x1B) std::printf("\\e");
                else if (c < 0x20) std::printf("\\x%02x", c);
                else std::putchar(c);
            }
            std::printf("   (%zu bytes)\n", length);
        }
    }
    int shownFrames_ = 0;
    void Flush() {
        const Cells now = Screen().Cells();
        const std::size_t least = Least(costs_, shown_, now, lookShown_);
        frameBytes_ = 0;
        renderer_.Frame(Screen(), Console().CursorColumn(), Console().CursorRow());
        if (now_ >= countFrom_ && now_ < until_ && frameBytes_ > 0) {
            figures_.bytes += frameBytes_;
            figures_.least += least;
            ++figures_.frames;
            const double ratio = least > 0 ? static_cast<double>(frameBytes_) / static_cast<double>(least) : 0;
            if (ratio > figures_.worstRatio) {
                figures_.worstRatio = ratio;
                figures_.worstFrameBytes = frameBytes_;
                figures_.worstFrameLeast = least;
            }
        }
        // The look the terminal is left in: that of the last changed cell, as
        // near as the estimate needs it.
        for (std::size_t at = now.size(); at >= 2; at -= 2)
            if (now[at - 2] != shown_[at - 2] || now[at - 1] != shown_[at - 1]) {
                lookShown_ = now[at - 1];
                break;
            }
        shown_ = now;
    }

    Costs costs_;
    platform::Renderer renderer_{&VirtualTerminal::Count, this};
    Cells shown_{};
    std::uint8_t lookShown_ = 0x07;
    std::size_t frameBytes_ = 0;
    double now_ = 0, lastTickStart_ = 0;
    double countFrom_, until_;
    std::uint8_t key_;
    Figures figures_;
};

void Report(const char* what, const VirtualTerminal& t, double targetKBs) {
    const Figures& f = t.Result();
    const double seconds = t.CountedMs() / 1000;
    std::printf("%-22s %8.0f B/s  least %8.0f B/s  +%4.1f %%  frames %zu  worst frame %zu B for %zu (+%.0f %%)  "
                "target <= %.1f KB/s, <= +10 %%\n",
                what, static_cast<double>(f.bytes) / seconds, static_cast<double>(f.least) / seconds,
                f.least > 0 ? (static_cast<double>(f.bytes) / static_cast<double>(f.least) - 1) * 100 : 0, f.frames,
                f.worstFrameBytes, f.worstFrameLeast, (f.worstRatio - 1) * 100, targetKBs);
}

}  // namespace

int main(int argc, char** argv) {
    const char* name = argc > 1 ? argv[1] : "tmux-256color";
    platform::TerminalCaps caps;
    if (!platform::TerminalCaps::Load(name, caps)) {
        std::fprintf(stderr, "bytes_bench: no terminfo entry %s\n", name);
        return 1;
    }
    std::printf("TERM=%s, 20 s of each screen on a virtual clock\n", name);
    {
        VirtualTerminal t(caps, 3000, 23000, 13);
        game::ProgramState state;
        state.Language = 3;
        console::Io io(t, state);
        std::uint8_t sound = 1, failed = 0;
        game::TitleScreen(io, state, sound, failed);
        Report("title: light sweep", t, 45);
    }
    {
        VirtualTerminal t(caps, 5000, 25000, 'x');
        game::ProgramState state;
        state.Language = 3;
        console::Io io(t, state);
        std::uint8_t key = 0;
        std::uint16_t mode = 1;
        game::MainMenu(io, state, key, mode);
        Report("menu: blinking box", t, 1.2);
    }
    platform::TerminalCaps::Unload();
    return 0;
}
