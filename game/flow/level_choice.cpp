#include "game/flow/level_choice.hpp"

#include "console/screen.hpp"

namespace game {

// Stand-in until the real level choice lands.
void LevelChoice(console::Io& io, ProgramState& state, std::int16_t& level) {
    using namespace platform::literals;
    io.con.Window(1, 1, 80, 25);
    io.con.TextBackground(0);
    io.con.TextColor(11);
    io.con.ClrScr();
    io.con.GotoXY(22, 12);
    io.con.Write("[stand-in] level (1-20): "_pc);
    do {
        io.con.GotoXY(47, 12);
        io.con.Write("      "_pc);
        io.con.GotoXY(47, 12);
        console::ReadNumber(io, 2, level);
    } while (state.QuitRequested != 1 && (level < 1 || level > 20));
}

}  // namespace game
