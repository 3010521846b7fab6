#include "game/play/play_level.hpp"

#include "console/screen.hpp"

namespace game {

// Stand-in until the play engine lands: Esc leaves, any other key scores.
void PlayLevel(console::Io& io, ProgramState& state, std::uint16_t, std::int16_t level, std::int16_t,
               std::int16_t& levelScore, std::uint8_t& gameOver) {
    using namespace platform::literals;
    if (state.QuitRequested == 1) return;
    levelScore = 0;
    gameOver = 0;
    io.con.Window(1, 1, 80, 25);
    io.con.TextBackground(0);
    io.con.TextColor(7);
    io.con.ClrScr();
    io.con.Write("[stand-in level "_pc);
    io.con.Write(static_cast<long>(level));
    io.con.Write("]  Esc = stop, G = lose, other key = finish level"_pc);
    const std::uint8_t code = io.pc.ReadKey();
    if (code == 27) state.QuitRequested = 1;
    else if (code == 'g' || code == 'G') gameOver = 1;
    else levelScore = 15;
}

}  // namespace game
