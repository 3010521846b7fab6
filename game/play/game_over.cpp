// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/play/game_over.hpp"

#include <array>
#include <cstddef>

#include "console/draw.hpp"
#include "console/timing.hpp"
#include "game/play/full_rows.hpp"

namespace game {

namespace {

using namespace platform::literals;
using console::ParkCursor;
using console::Texts;
using console::WriteAt;

constexpr std::array<platform::PcText, 3> GameOverLetters{
    "▄▀▀    █   █▄ ▄█ █▀▀   ▄▀▀▄ █   █ █▀▀ █▀▄ "_pc,
    "█ ▄▄  █▄█  █ █ █ █▀▀   █  █  █ █  █▀▀ █▄▀ "_pc,
    "▀▄▄▀ █▀ ▀█ █   █ █▄▄   ▀▄▄▀   █   █▄▄ █ █ "_pc,
};
// The light-red copies run 8 columns further, over any yellow left there.
constexpr platform::PcText LettersTail = "        "_pc;

constexpr Texts PromptText{"Druk op [Enter]"_pc, "  Pulsa [Intro]"_pc, "  Press [Enter]"_pc, "Druk op [Enter]"_pc,
                           "Druk op [Enter]"_pc};
constexpr Texts KeyWordText{"[Enter]"_pc, "[Intro]"_pc, "[Enter]"_pc, ""_pc, "[Enter]"_pc};

// The game-over tune: each note is followed by a plain 10 ms delay; only
// after the first is the speaker silent during it.
struct Note {
    std::uint16_t Hz;
    std::int16_t Ms;
};
constexpr std::array<Note, 6> GameOverTune{{{700, 180}, {700, 180}, {600, 180}, {780, 180}, {700, 385}, {600, 470}}};

// The empty-rows counter in the status line shows 0, blinking or not.
void ShowNoEmptyRows(console::Io& io, int colour) {
    WriteAt(io, 77, 1, "   "_pc);
    io.con.TextColor(colour);
    io.con.Write("0"_pc);
}

void PlayTune(console::Io& io) {
    for (std::size_t i = 0; i < GameOverTune.size(); ++i) {
        console::Tone(io, GameOverTune[i].Hz);
        console::TimedWait(io, GameOverTune[i].Ms);
        if (i == 0) io.pc.NoSound();
        io.pc.Delay(10);
    }
    io.pc.NoSound();
}

// Two bars close in from the top and the bottom of the fall space.
void CloseFallSpace(console::Io& io) {
    for (int i = 1; i <= 9; ++i) {
        io.con.TextColor(Colour::Blue);
        WriteAt(io, 24, i + 2, BlankLine);
        WriteAt(io, 24, i + 3, BorderLine);
        WriteAt(io, 24, 22 - i, BorderLine);
        WriteAt(io, 24, 23 - i, BlankLine);
        WriteAt(io, 24, 24 - i, BlankLine);
        ParkCursor(io);
        console::Tone(io, 400);
        console::TimedWait(io, 35);
        console::Tone(io, 390);
        console::TimedWait(io, 35);
    }
    io.pc.NoSound();
}

void WriteLetters(console::Io& io, platform::PcText tail) {
    for (std::size_t line = 0; line < GameOverLetters.size(); ++line) {
        WriteAt(io, 21, 6 + static_cast<int>(line), GameOverLetters[line]);
        io.con.Write(tail);
    }
}

// The key word dark for `ms`, then light again.
void BlinkKeyWord(console::Io& io, platform::PcText keyWord, std::int16_t ms) {
    io.con.TextColor(Colour::Red);
    WriteAt(io, 40, 18, keyWord);
    ParkCursor(io);
    console::TimedWaitOrKey(io, ms);
    io.con.TextColor(Colour::LightRed);
    WriteAt(io, 40, 18, keyWord);
}

// One round of the blinking key word and letters.
void BlinkOnce(console::Io& io, platform::PcText keyWord) {
    BlinkKeyWord(io, keyWord, 30);

    io.con.TextColor(Colour::LightRed);
    for (int row = 5; row <= 8; ++row) WriteAt(io, 15, row, "       "_pc);
    WriteAt(io, 22, 4, "                                         "_pc);  // 41
    WriteLetters(io, LettersTail);
    ParkCursor(io);
    console::TimedWaitOrKey(io, 76);

    BlinkKeyWord(io, keyWord, 76);

    io.con.TextColor(Colour::Yellow);
    WriteLetters(io, {});
    ParkCursor(io);
    console::TimedWaitOrKey(io, 76);
}

}  // namespace

bool CheckGameOver(console::Io& io, const ProgramState& state, const Playfield& playfield) {
    console::WholeScreen(io);
    ParkCursor(io);
    if (RowIs(playfield, 1, 0)) return false;

    ShowNoEmptyRows(io, Colour::LightGreen + Colour::Blink);
    ParkCursor(io);
    PlayTune(io);
    CloseFallSpace(io);
    ShowNoEmptyRows(io, Colour::LightGreen);

    const platform::PcText keyWord = KeyWordText.For(state.Language);
    io.con.TextColor(Colour::Red);
    WriteAt(io, 32, 18, PromptText.For(state.Language));
    for (;;) {
        BlinkOnce(io, keyWord);
        if (io.pc.KeyPressed()) {
            const std::uint8_t key = io.pc.ReadKey();
            if (key == Key::Enter || key == Key::Esc) break;
        }
    }
    return true;
}

}  // namespace game
