// SPDX-License-Identifier: GPL-2.0-or-later
// tumbgame on the page.
#include <cstdlib>

#include "console/language_file.hpp"
#include "game/flow/program.hpp"
#include "platform/browser/browser_machine.hpp"
#include "web/seed.hpp"
#include "web/stored_files.hpp"

int main() {
    {
        platform::BrowserMachine pc;
        web::KeepFilesInBrowserStorage();
        web::SeedWorkingFolder();
        static game::ProgramState state;
        console::ReadLanguageFile(state.Language);
        game::RunProgram(pc, state);
    }
    // The page learns of the end through the exit (a rewound main's return
    // value goes nowhere).
    std::exit(0);
}
