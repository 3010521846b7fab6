#include "tools/clean/clean_menu.hpp"

namespace clean {

// Stand-in until the score lists land: the tool ends at once.
void RunCleanMenu(console::Io& io, std::uint8_t) {
    io.con.Window(1, 1, 80, 25);
    io.con.TextColor(7);
    io.con.TextBackground(0);
    io.con.ClrScr();
}

}  // namespace clean
