#include "game/flow/title_screen.hpp"

#include "console/screen.hpp"
#include "console/timing.hpp"

namespace game {

// Stand-in until the real title screen lands: calibrates and asks for a key.
void TitleScreen(console::Io& io, ProgramState& state, std::uint8_t& sound, std::uint8_t& readBackFailed) {
    using namespace platform::literals;
    readBackFailed = 0;
    io.con.Window(1, 1, 80, 25);
    io.con.TextBackground(0);
    io.con.TextColor(3);
    io.con.ClrScr();
    io.con.GotoXY(22, 25);
    io.con.Write("[stand-in title]  F2 = no sound, Enter = go"_pc);
    console::CalibrateDelay(io, state.DelayCalibration);
    sound = 1;
    if (console::ReadAllowedKey(io, console::TitleScreenKeys) == 60) sound = 0;
}

}  // namespace game
