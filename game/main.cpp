// SPDX-License-Identifier: GPL-2.0-or-later
// tumbgame: the game program.
#include <string>

#include "console/enlarge_request.hpp"
#include "console/language_file.hpp"
#include "game/flow/program.hpp"
#include "platform/command_line.hpp"
#include "platform/front_ends/front_ends.hpp"

namespace {

constexpr const char* HelpIntro =
    "Usage: tumbgame [--terminal | --window]\n"
    "       tumbgame --help | --version\n"
    "Tumbarok, an arithmetic puzzle: land each falling numbered block on two others\n"
    "as their sum, difference, product or quotient.\n"
    "tumbgame plays in the current folder; the launcher 'tumbarok' prepares the\n"
    "player's game folder (~/.local/share/tumbarok) and plays there.\n\n";

constexpr const char* HelpFiles =
    "Files, in the current folder (names matched without regard to case):\n"
    "  tumblang.dat   the language, one byte: 1 Dutch, 2 Spanish, 3 English,\n"
    "                 4 German, 5 Frisian (needed to start)\n"
    "  tmbPfile.dat tmbmfile.dat tmbKfile.dat tmbDfile.dat\n"
    "                 the score lists of +, -, x and :\n\n";

}  // namespace

int main(int argc, char** argv) {
    const platform::CommandLine line = platform::ParseCommandLine(argc, argv);
    if (const auto status = platform::AnswerInsteadOfRunning(line, "tumbgame", HelpIntro, HelpFiles)) return *status;

    static game::ProgramState state;
    // The language file comes first: a missing one ends the program before
    // anything is drawn, terminal, window or neither.
    console::ReadLanguageFile(state.Language);
    return platform::RunOnFrontEnd("tumbgame", "game", line.frontEnd, [](platform::Machine& pc) {
        console::AskToEnlargeIn(pc, state.Language);
        game::RunProgram(pc, state);
    });
}
