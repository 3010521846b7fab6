#include "scores/score_screen.hpp"

namespace scores {

// Stand-in until the score-list screen lands.
void ShowScoreList(console::Io& io, std::uint8_t, console::ScreenSnapshot&, std::uint16_t mode, std::uint8_t,
                   std::int16_t level, std::int16_t total) {
    using namespace platform::literals;
    io.con.Window(1, 1, 80, 25);
    io.con.TextBackground(0);
    io.con.TextColor(14);
    io.con.ClrScr();
    io.con.Write("[stand-in score list] variant "_pc);
    io.con.Write(static_cast<long>(mode));
    io.con.Write(" level "_pc);
    io.con.Write(static_cast<long>(level));
    io.con.Write(" score "_pc);
    io.con.Write(static_cast<long>(total));
    io.pc.ReadKey();
}

}  // namespace scores
