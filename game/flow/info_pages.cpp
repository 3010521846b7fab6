#include "game/flow/info_pages.hpp"

namespace game {

// Stand-in until the real pages land.
std::uint8_t ShowInfoPage(console::Io& io, const ProgramState&, int page) {
    using namespace platform::literals;
    io.con.Window(1, 1, 80, 25);
    io.con.TextBackground(0);
    io.con.TextColor(15);
    io.con.ClrScr();
    io.con.Write(page == 1 ? "[stand-in info page 1]"_pc : "[stand-in info page 2]"_pc);
    for (;;) {
        const std::uint8_t code = io.pc.ReadKey();
        if (code == 27 || (page == 1 && (code == 80 || code == 81)) || (page == 2 && (code == 72 || code == 73)))
            return code;
    }
}

void InfoPages(console::Io& io, const ProgramState& state) {
    int page = 1;
    std::uint8_t key = 0;
    do {
        key = ShowInfoPage(io, state, page);
        if (key == 80 || key == 81) ++page;
        if (key == 72 || key == 73) --page;
    } while (key != 27);
}

}  // namespace game
