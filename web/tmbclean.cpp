// SPDX-License-Identifier: GPL-2.0-or-later
// tmbclean on the page.
#include <cstdlib>

#include "console/language_file.hpp"
#include "platform/hosts/browser/browser_machine.hpp"
#include "tools/clean/clean_menu.hpp"
#include "web/seed.hpp"
#include "web/stored_files.hpp"

int main() {
    {
        platform::BrowserMachine pc;
        web::KeepFilesInBrowserStorage();
        web::SeedWorkingFolder();
        std::uint8_t language = 0;
        console::ReadLanguageFile(language);
        console::ToolkitState toolkit;  // quit flag and sound switch start at 0
        console::Io io(pc, toolkit);
        clean::RunCleanMenu(io, language);
    }
    std::exit(0);
}
