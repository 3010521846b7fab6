// SPDX-License-Identifier: GPL-2.0-or-later
// tmbclean: resets a score list to its default contents.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "console/enlarge_request.hpp"
#include "console/language_file.hpp"
#include "platform/process/command_line.hpp"
#include "platform/hosts/chooser/front_ends.hpp"
#include "tools/clean/clean_menu.hpp"

namespace {

// Starts the list reset tool on the chosen front end. Main sets up file access, answers requests
// such as --help, reads the language and then runs the menu inside the front end's callback.
// Messages about recordings that stayed behind collect during the menu and are printed after it.
constexpr const char* HelpIntro =
    "Usage: tmbclean [--terminal | --window]\n"
    "       tmbclean --help | --version\n"
    "Resets a Tumbarok score list to its default contents: choose the list\n"
    "(1 to 4) from the menu; 9 or Esc ends. Run it in the game folder\n"
    "(~/.local/share/tumbarok after a start through 'tumbarok').\n\n";

constexpr const char* HelpFiles =
    "Files, in the current folder (names matched without regard to case):\n"
    "  tumblang.dat   the language of the menu (needed to start)\n"
    "  tmbPfile.dat tmbmfile.dat tmbKfile.dat tmbDfile.dat\n"
    "                 the score lists it rewrites\n"
    "  tmbPlast.rec tmbPbest.rec (and m, K, D)\n"
    "                 the recorded games of a list, removed when it is reset;\n"
    "                 one that cannot be removed is named on stderr at the end\n\n";

}  // namespace

int main(int argc, char** argv) {
    // Comes first and lasts until main returns, so the file work below happens within its scope.
    const platform::FileHostScope files(platform::ProgramFileHost());
    const platform::CommandLine line = platform::ParseCommandLine(argc, argv);
    // Placed before the language file is read, so help doesn't depend on that file.
    if (const auto status = platform::AnswerInsteadOfRunning(line, "tmbclean", HelpIntro, HelpFiles)) return *status;

    // Static because the callback captures nothing and could not reach ordinary locals.
    static std::uint8_t language = 0;
    static std::vector<std::string> problems;
    console::ReadLanguageFile(language);
    const int status = platform::RunOnFrontEnd("tmbclean", "tool", line.frontEnd, [](platform::Machine& pc) {
        console::AskToEnlargeIn(pc, language);
        console::ToolkitState toolkit;  // quit flag and sound switch start at 0
        console::Io io(pc, toolkit);
        clean::RunCleanMenu(io, language, &problems);
    });
    // These messages don't change the exit status.
    for (const std::string& problem : problems) std::fprintf(stderr, "tmbclean: %s\n", problem.c_str());
    return status;
}
