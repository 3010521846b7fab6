#include "game/flow/main_menu.hpp"

#include "console/screen.hpp"

namespace game {

// Stand-in until the real menu lands.
void MainMenu(console::Io& io, ProgramState&, std::uint8_t& key, std::uint16_t& mode) {
    using namespace platform::literals;
    io.con.Window(1, 1, 80, 25);
    io.con.TextBackground(0);
    io.con.TextColor(7);
    io.con.ClrScr();
    io.con.GotoXY(10, 10);
    io.con.Write("[stand-in menu]  Enter/1-4 = play, F1 = info, X = end"_pc);
    mode = 1;
    for (;;) {
        const std::uint8_t code = io.pc.ReadKey();
        if (code >= '1' && code <= '4') mode = static_cast<std::uint16_t>(code - '0');
        if (code == 13 || (code >= '1' && code <= '4') || code == 59 || code == 'x' || code == 'X') {
            key = code;
            return;
        }
    }
}

}  // namespace game
