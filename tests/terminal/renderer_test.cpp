// SPDX-License-Identifier: GPL-2.0-or-later
// The renderer's bytes played on a small terminal model: what the terminal
// ends up showing must be the screen, whatever was drawn before.
#include "platform/hosts/terminal/renderer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/seam/pc_text.hpp"

namespace {

using platform::CellLook;
using platform::ColourMode;
using platform::LookOf;
using platform::Renderer;
using platform::TerminalCaps;
using platform::TextScreen;

// Just enough of an ANSI terminal for what the renderer sends: cup, SGR,
// clear, cursor on/off, UTF-8 text, inserting characters (ICH and insert
// mode), auto margins with or without the delayed wrap, and scrolling when
// the last cell wraps.
class Vt {
public:
    struct Cell {
        char32_t ch = U' ';
        int fg = -1, bg = -1;
        bool bold = false, blink = false, reverse = false;
    };

    Vt(int rows, int columns, bool newlineGlitch)
        : rows_(rows), columns_(columns), xenl_(newlineGlitch),
          cells_(static_cast<std::size_t>(rows * columns)) {}

    void Play(const std::string& bytes) {
        for (std::size_t i = 0; i < bytes.size();) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b == 0x1B) {
                i = Escape(bytes, i + 1);
            } else if (b == '\n') {  // down a row, same column (the output adds no CR)
                ++i;
                pending_ = false;
                if (cursorRow + 1 < rows_) ++cursorRow;
                else scrolled = true;
            } else if (b < 0x20) {
                ++i;  // shift-in and such
            } else {
                char32_t ch = b;
                int more = 0;
                if (b >= 0xE0) ch = b & 0x0F, more = 2;
                else if (b >= 0xC0) ch = b & 0x1F, more = 1;
                for (int k = 0; k < more; ++k) ch = ch << 6 | (static_cast<unsigned char>(bytes[i + 1 + k]) & 0x3F);
                i += 1 + static_cast<std::size_t>(more);
                Put(ch);
            }
        }
    }

    const Cell& At(int row, int column) const { return cells_[static_cast<std::size_t>(row * columns_ + column)]; }
    bool scrolled = false;
    bool cursorOn = true;
    int cursorRow = 0, cursorColumn = 0;

private:
    std::size_t Escape(const std::string& s, std::size_t i) {
        if (i >= s.size()) return i;
        if (s[i] != '[') return i + 1;  // two-byte sequences: nothing to model
        ++i;
        const bool priv = i < s.size() && s[i] == '?';
        if (priv) ++i;
        std::vector<int> params;
        int value = -1;
        for (; i < s.size(); ++i) {
            const char c = s[i];
            if (c >= '0' && c <= '9') {
                value = (value < 0 ? 0 : value * 10) + (c - '0');
            } else if (c == ';' || c == ':') {  // sub-parameters (38:2::r:g:b) as parameters
                params.push_back(value);
                value = -1;
            } else {
                params.push_back(value);
                Final(c, priv, params);
                return i + 1;
            }
        }
        return i;
    }

    void Final(char c, bool priv, const std::vector<int>& p) {
        if (priv) {
            if (!p.empty() && p[0] == 25) cursorOn = c == 'h';
            return;
        }
        switch (c) {
        case 'H':
            cursorRow = (p.size() > 0 && p[0] > 0 ? p[0] : 1) - 1;
            cursorColumn = (p.size() > 1 && p[1] > 0 ? p[1] : 1) - 1;
            pending_ = false;
            break;
        case 'G':  // column on this row
            cursorColumn = (p.size() > 0 && p[0] > 0 ? p[0] : 1) - 1;
            pending_ = false;
            break;
        case 'C':  // right
            cursorColumn = std::min(columns_ - 1, cursorColumn + (p.size() > 0 && p[0] > 0 ? p[0] : 1));
            pending_ = false;
            break;
        case 'D':  // left
            cursorColumn = std::max(0, cursorColumn - (p.size() > 0 && p[0] > 0 ? p[0] : 1));
            pending_ = false;
            break;
        case 'J':
            for (Cell& cell : cells_) cell = Cell{' ', -1, attrs_.bg};
            break;
        case '@':  // insert blanks at the cursor; what passes the right edge is gone
            for (int n = p.size() > 0 && p[0] > 0 ? p[0] : 1; n > 0; --n) Insert();
            break;
        case 'h':
        case 'l':
            if (!p.empty() && p[0] == 4) inserting_ = c == 'h';
            break;
        case 'm':
            for (std::size_t k = 0; k < p.size(); ++k) {
                const int v = p[k] < 0 ? 0 : p[k];
                if (v == 0) attrs_ = Cell{};
                else if (v == 1) attrs_.bold = true;
                else if (v == 5) attrs_.blink = true;
                else if (v == 7) attrs_.reverse = true;
                else if (v >= 30 && v <= 37) attrs_.fg = v - 30;
                else if (v >= 90 && v <= 97) attrs_.fg = v - 90 + 8;
                else if (v >= 40 && v <= 47) attrs_.bg = v - 40;
                else if (v >= 100 && v <= 107) attrs_.bg = v - 100 + 8;
                else if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5) {
                    (v == 38 ? attrs_.fg : attrs_.bg) = p[k + 2];
                    k += 2;
                } else if ((v == 38 || v == 48) && k + 4 < p.size() && p[k + 1] == 2) {
                    // 38;2;r;g;b, or 38:2::r:g:b with its empty colour space
                    const std::size_t r = k + 2 + (p[k + 2] < 0 && k + 5 < p.size() ? 1 : 0);
                    (v == 38 ? attrs_.fg : attrs_.bg) = p[r] << 16 | p[r + 1] << 8 | p[r + 2];
                    k = r + 2;
                }
            }
            break;
        default: ADD_FAILURE() << "unexpected sequence ending in " << c;
        }
    }

    void Put(char32_t ch) {
        if (pending_) {
            pending_ = false;
            NewLine();
        }
        if (inserting_) Insert();
        Cell& cell = cells_[static_cast<std::size_t>(cursorRow * columns_ + cursorColumn)];
        cell = attrs_;
        cell.ch = ch;
        if (cursorColumn + 1 < columns_) ++cursorColumn;
        else if (xenl_) pending_ = true;
        else NewLine();
    }

    void Insert() {
        Cell* row = &cells_[static_cast<std::size_t>(cursorRow * columns_)];
        for (int c = columns_ - 1; c > cursorColumn; --c) row[c] = row[c - 1];
        row[cursorColumn] = Cell{' ', -1, attrs_.bg};
    }

    void NewLine() {
        cursorColumn = 0;
        if (cursorRow + 1 < rows_) ++cursorRow;
        else scrolled = true;
    }

    int rows_, columns_;
    bool xenl_;
    bool pending_ = false;
    bool inserting_ = false;
    Cell attrs_;
    std::vector<Cell> cells_;
};

struct Capture {
    std::string bytes;
    int writes = 0;
    static void Sink(void* self, const char* text, std::size_t length) {
        auto* c = static_cast<Capture*>(self);
        c->bytes.append(text, length);
        ++c->writes;
    }
    std::string Take() {
        std::string out;
        out.swap(bytes);
        writes = 0;
        return out;
    }
};

struct Terminal {
    int rows, columns;
    bool xenl;
};

// Checks every cell of the picture (and its black surround) against the screen.
void ExpectShows(const Vt& vt, const TextScreen& screen, ColourMode mode, Terminal term, bool lastCellSkipped) {
    const int top = (term.rows - TextScreen::Rows) / 2;
    const int left = (term.columns - TextScreen::Columns) / 2;
    const CellLook blank = LookOf(0x07, mode);
    for (int r = 0; r < term.rows; ++r)
        for (int c = 0; c < term.columns; ++c) {
            const Vt::Cell& got = vt.At(r, c);
            const int pr = r - top, pc = c - left;
            if (pr < 0 || pr >= TextScreen::Rows || pc < 0 || pc >= TextScreen::Columns) {
                if (mode != ColourMode::Mono) {
                    EXPECT_EQ(got.bg, blank.background) << "margin " << r << "," << c;
                }
                continue;
            }
            if (lastCellSkipped && r == term.rows - 1 && c == term.columns - 1) continue;
            const std::uint8_t attr = screen.AttrAt(pc + 1, pr + 1);
            const CellLook look = LookOf(attr, mode);
            const std::uint8_t ch = screen.CharAt(pc + 1, pr + 1);
            ASSERT_EQ(got.ch, platform::Cp437[ch]) << "cell " << pr << "," << pc;
            ASSERT_EQ(got.reverse, look.reverse) << "cell " << pr << "," << pc;
            if (mode != ColourMode::Mono) {
                ASSERT_EQ(got.bg, look.background) << "cell " << pr << "," << pc;
            }
            if (ch == 0 || ch == ' ' || ch == 0xFF) continue;  // a blank shows its background only
            ASSERT_EQ(got.bold, look.bold) << "cell " << pr << "," << pc;
            ASSERT_EQ(got.blink, look.blink) << "cell " << pr << "," << pc;
            ASSERT_EQ(got.reverse, look.reverse) << "cell " << pr << "," << pc;
            if (mode != ColourMode::Mono) {
                ASSERT_EQ(got.fg, look.foreground) << "cell " << pr << "," << pc;
                ASSERT_EQ(got.bg, look.background) << "cell " << pr << "," << pc;
            }
        }
}

// Random screens changed bit by bit: after every frame the terminal shows the
// screen, each frame is one write, the terminal never scrolls, and the cursor
// shows exactly where the cell under it has fg != bg.
TEST(Renderer, TerminalAlwaysShowsTheScreen) {
    // How the terminal inserts a character, for its last cell without the delayed wrap.
    enum Insert { Ich1, Ich, InsertMode, None };
    struct Case {
        ColourMode mode;
        Terminal term;
        Insert insert = Ich1;
    };
    const Case cases[] = {
        {ColourMode::Xterm256, {25, 80, true}},        {ColourMode::Ansi16, {25, 80, false}},
        {ColourMode::Ansi8, {30, 101, true}},          {ColourMode::Mono, {25, 80, false}, Ich},
        {ColourMode::Xterm256, {27, 82, false}},       {ColourMode::Ansi16, {25, 80, false}, InsertMode},
        {ColourMode::Xterm256, {25, 80, false}, None},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("mode " + std::to_string(int(k.mode)) + " size " + std::to_string(k.term.columns) +
                     " insert " + std::to_string(int(k.insert)));
        Capture out;
        Renderer renderer(Capture::Sink, &out);
        TerminalCaps caps;
        caps.newlineGlitch = k.term.xenl;
        if (k.insert != Ich1) caps.ich1 = nullptr;
        if (k.insert != Ich1 && k.insert != Ich) caps.ich = nullptr;
        if (k.insert != InsertMode) caps.smir = caps.rmir = nullptr;
        renderer.Configure(caps, k.mode);
        renderer.SetSize(k.term.rows, k.term.columns);
        Vt vt(k.term.rows, k.term.columns, k.term.xenl);
        TextScreen screen;
        std::mt19937 random(7);
        // Only a terminal that can neither wrap late nor insert loses its last cell.
        const bool lastCellSkipped = !k.term.xenl && k.insert == None && k.term.rows == 25 && k.term.columns == 80;
        for (int frame = 0; frame < 60; ++frame) {
            // Changes of every size, few looks so that runs and gaps occur.
            const int changes = frame == 0 ? 2000 : static_cast<int>(random() % (frame % 5 == 0 ? 400 : 12));
            for (int i = 0; i < changes; ++i) {
                const int column = 1 + static_cast<int>(random() % 80);
                const int row = 1 + static_cast<int>(random() % 25);
                const auto ch = static_cast<std::uint8_t>(random() % 4 == 0 ? random() % 256 : ' ' + random() % 3);
                static constexpr std::uint8_t Attrs[] = {0x07, 0x1E, 0x8C, 0x70, 0x0F, 0x44, 0x06};
                screen.SetCell(column, row, ch, Attrs[random() % 7]);
            }
            const int cursorColumn = 1 + static_cast<int>(random() % 80);
            const int cursorRow = 1 + static_cast<int>(random() % 25);
            renderer.Frame(screen, cursorColumn, cursorRow);
            EXPECT_LE(out.writes, 1);
            vt.Play(out.Take());
            ExpectShows(vt, screen, k.mode, k.term, lastCellSkipped);
            ASSERT_FALSE(vt.scrolled);
            const std::uint8_t attr = screen.AttrAt(cursorColumn, cursorRow);
            const bool visible = (attr & 0x0F) != ((attr >> 4) & 7);
            ASSERT_EQ(vt.cursorOn, visible) << "frame " << frame;
            if (visible) {
                EXPECT_EQ(vt.cursorRow, (k.term.rows - 25) / 2 + cursorRow - 1);
                EXPECT_EQ(vt.cursorColumn, (k.term.columns - 80) / 2 + cursorColumn - 1);
            }
            if (frame == 30) {  // as after a resume: everything again
                renderer.Invalidate();
                vt = Vt(k.term.rows, k.term.columns, k.term.xenl);
            }
        }
    }
}

class RendererSmall : public ::testing::Test {
protected:
    void SetUp() override {
        renderer_.Configure(TerminalCaps{}, ColourMode::Ansi16);
        renderer_.SetSize(25, 80);
        for (int row = 1; row <= 25; ++row)
            for (int column = 1; column <= 80; ++column) screen_.SetCell(column, row, '.', 0x1E);
        renderer_.Frame(screen_, 1, 1);
        out_.Take();
    }
    Capture out_;
    Renderer renderer_{Capture::Sink, &out_};
    TextScreen screen_;
};

TEST_F(RendererSmall, NothingChangedWritesNothing) {
    renderer_.Frame(screen_, 1, 1);
    EXPECT_EQ(out_.writes, 0);
    screen_.SetCell(5, 5, '.', 0x1E);  // same content, new generation
    renderer_.Frame(screen_, 1, 1);
    EXPECT_EQ(out_.writes, 0);
}

TEST_F(RendererSmall, ChangedCellsOnlyWithShortGapsBridged) {
    // Two cells two apart in one look: one jump, the gap written over;
    // a far cell on the same row: a column move; no colour sent again.
    screen_.SetCell(10, 3, 'a', 0x1E);
    screen_.SetCell(13, 3, 'b', 0x1E);
    screen_.SetCell(60, 3, 'c', 0x1E);
    renderer_.Frame(screen_, 1, 1);
    EXPECT_EQ(out_.writes, 1);
    const std::string sent = out_.Take();
    EXPECT_EQ(sent, "\033[3;10Ha..b\033[60Gc\033[1;1H");
}

TEST_F(RendererSmall, LookSentOnlyWhenItChanges) {
    screen_.SetCell(1, 2, 'x', 0x9F);  // blinking white on blue
    screen_.SetCell(2, 2, 'y', 0x9F);
    screen_.SetCell(3, 2, 'z', 0x1E);  // blink off: reset, colours again
    renderer_.Frame(screen_, 1, 1);
    const std::string sent = out_.Take();
    // The cell in the look the terminal has goes first: one change of look
    // fewer than in row order ("\033[2;1H\033[5;97mxy\033[0;93;44mz").
    EXPECT_EQ(sent, "\n\033[3Gz\033[1G\033[5;97mxy\033[1;1H");

    // A blank whose foreground alone changes looks the same: nothing to send.
    screen_.SetCell(7, 9, ' ', 0x1E);
    renderer_.Frame(screen_, 1, 1);
    out_.Take();
    screen_.SetCell(7, 9, ' ', 0x9C);
    renderer_.Frame(screen_, 1, 1);
    EXPECT_EQ(out_.Take(), "");
}

TEST(RendererMoves, OnlyFullAddressesWithAttributesOnWhereMovingInThemIsUnsafe) {
    for (const bool msgr : {true, false}) {
        Capture out;
        Renderer renderer(Capture::Sink, &out);
        TerminalCaps caps;
        caps.moveInStandout = msgr;
        renderer.Configure(caps, ColourMode::Ansi8);
        renderer.SetSize(25, 80);
        TextScreen screen;
        for (int column = 1; column <= 80; ++column) screen.SetCell(column, 3, '.', 0x07);
        renderer.Frame(screen, 1, 1);
        out.Take();
        // Bright white is bold here; the cells are far apart, then a row down.
        screen.SetCell(10, 3, 'a', 0x0F);
        screen.SetCell(60, 3, 'b', 0x0F);
        screen.SetCell(61, 4, 'c', 0x0F);
        renderer.Frame(screen, 1, 1);
        const std::string sent = out.Take();
        const bool relative = sent.find("G") != std::string::npos || sent.find("C") != std::string::npos ||
                              sent.find("D") != std::string::npos || sent.find('\n') != std::string::npos;
        EXPECT_EQ(relative, msgr) << sent;
    }
}

TEST_F(RendererSmall, TooSmallAskedToEnlargeThenDrawnAgain) {
    renderer_.SetSize(10, 30);
    renderer_.Frame(screen_, 1, 1);
    Vt small(10, 30, true);
    small.Play(out_.Take());
    std::string text;
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 30; ++c)
            if (small.At(r, c).ch != U' ') text += static_cast<char>(small.At(r, c).ch);
    EXPECT_EQ(text, "Pleaseenlargetheterminalto80x25(itisnow30x10).");
    EXPECT_FALSE(small.cursorOn);
    // Changes while too small wait; the full picture comes back whole.
    screen_.SetCell(40, 12, 'Q', 0x1E);
    renderer_.Frame(screen_, 1, 1);
    EXPECT_EQ(out_.writes, 0);
    renderer_.SetSize(25, 80);
    renderer_.Frame(screen_, 1, 1);
    Vt vt(25, 80, true);
    vt.Play(out_.Take());
    ExpectShows(vt, screen_, ColourMode::Ansi16, {25, 80, true}, false);
}

TEST_F(RendererSmall, TheEnlargeRequestFollowsTheProgramsWordsWhileSmall) {
    using namespace platform::literals;
    struct Words {
        platform::EnlargeRequest now;
    } words{{"Bitte das Terminal auf 80 x 25 vergrößern"_pc, "jetzt"_pc}};
    renderer_.SetEnlargeRequest([](const void* w) { return static_cast<const Words*>(w)->now; }, &words);
    auto shown = [&] {
        Vt small(10, 30, true);
        small.Play(out_.Take());
        std::u32string text;
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 30; ++c)
                if (small.At(r, c).ch != U' ') text += small.At(r, c).ch;
        return text;
    };
    renderer_.SetSize(10, 30);
    renderer_.Frame(screen_, 1, 1);
    EXPECT_EQ(shown(), U"BittedasTerminalauf80x25vergrößern(jetzt30x10).");
    // Unchanged words: nothing sent. New words (a language switch): drawn anew.
    screen_.SetCell(40, 12, 'Q', 0x1E);
    renderer_.Frame(screen_, 1, 1);
    EXPECT_EQ(out_.writes, 0);
    words.now = {"Maak de terminal groter, tot 80 x 25"_pc, "nu"_pc};
    screen_.SetCell(41, 12, 'Q', 0x1E);
    renderer_.Frame(screen_, 1, 1);
    EXPECT_EQ(shown(), U"Maakdeterminalgroter,tot80x25(nu30x10).");
}

}  // namespace

namespace {

// A renderer on a real terminfo entry at 80 x 25, writing into `out`; the
// entry is given back when it goes.
struct OnEntry {
    TerminalCaps caps;
    Capture out;
    std::optional<Renderer> renderer;
    bool Load(const char* name) {
        if (!TerminalCaps::Load(name, caps)) {
            ADD_FAILURE() << "no terminfo entry " << name;
            return false;
        }
        renderer.emplace(Capture::Sink, &out);
        renderer->Configure(caps, caps.Mode());
        renderer->SetSize(25, 80);
        return true;
    }
    ~OnEntry() {
        if (renderer) TerminalCaps::Unload();
    }
};

// Real terminfo entries: the colour mode each allows, and no padding ($<5>)
// reaching the terminal as text.
TEST(RendererTerminfo, ModesAndNoPaddingInTheOutput) {
    struct Case {
        const char* name;
        ColourMode mode;
    };
    const Case cases[] = {{"tmux-256color", ColourMode::Xterm256},
                          {"xterm", ColourMode::Ansi8},
                          {"vt100", ColourMode::Mono}};
    for (const Case& k : cases) {
        OnEntry entry;
        if (!entry.Load(k.name)) continue;
        EXPECT_EQ(entry.caps.Mode(), k.mode) << k.name;
        TerminalCaps& caps = entry.caps;
        Capture& out = entry.out;
        Renderer& renderer = *entry.renderer;
        TextScreen screen;
        for (int column = 1; column <= 80; ++column) screen.SetCell(column, 3, 'x', static_cast<std::uint8_t>(column));
        renderer.Frame(screen, 5, 3);
        screen.SetCell(40, 20, 'y', 0x9F);
        renderer.Frame(screen, 40, 20);
        EXPECT_EQ(out.bytes.find("$<"), std::string::npos) << k.name;
        for (const char* cap : {caps.cup, caps.sgr0, caps.clear, caps.cnorm, caps.civis, caps.bold, caps.rmcup})
            EXPECT_EQ(std::strstr(cap, "$<"), nullptr) << k.name << ": " << cap;
    }
}

}  // namespace

namespace {

// The colour form each terminal gets, as bytes: two cells changed on a
// screen drawn before, yellow on blue then black on light grey.
TEST(RendererTerminfo, ColourFormByTerminal) {
    struct Case {
        const char* name;
        ColourMode mode;
        const char* yellowOnBlue;
        const char* blackOnGrey;
    };
    const Case cases[] = {
        {"xterm-256color", ColourMode::Xterm256, "\033[38;5;227;48;5;19m", "\033[38;5;16;48;5;248m"},
        {"xterm-16color", ColourMode::Ansi16, "\033[93;44m", "\033[30;47m"},
        {"xterm", ColourMode::Ansi8, "\033[1;33;44m", "\033[0;30;47m"},
        {"linux", ColourMode::Ansi8, "\033[1;33;44m", "\033[0;30;47m"},
        {"vt100", ColourMode::Mono, "\033[1;7m", "\033[0;7m"},
        // The exact PC colours, black included (the entry's setaf gives
        // colours below 8 as indexes).
        {"xterm-direct", ColourMode::Direct, "\033[38:2::255:255:85;48:2::0:0:170m",
         "\033[38:2::0:0:0;48:2::170:170:170m"},
        {"tmux-direct", ColourMode::Direct, "\033[38:2::255:255:85;48:2::0:0:170m",
         "\033[38:2::0:0:0;48:2::170:170:170m"},
    };
    for (const Case& k : cases) {
        OnEntry entry;
        if (!entry.Load(k.name)) continue;
        EXPECT_EQ(entry.caps.Mode(), k.mode) << k.name;
        Capture& out = entry.out;
        Renderer& renderer = *entry.renderer;
        TextScreen screen;
        for (int row = 1; row <= 25; ++row)
            for (int column = 1; column <= 80; ++column) screen.SetCell(column, row, ' ', 0x07);
        screen.SetCell(1, 1, ' ', 0x00);  // the cursor's cell: fg = bg, so no cursor
        renderer.Frame(screen, 1, 1);
        out.Take();
        screen.SetCell(10, 5, 'A', 0x1E);
        screen.SetCell(12, 5, 'B', 0x70);
        renderer.Frame(screen, 1, 1);
        EXPECT_EQ(out.Take(), std::string("\033[5;10H") + k.yellowOnBlue + "A\033[1C" + k.blackOnGrey + "B") << k.name;
    }
}

}  // namespace
