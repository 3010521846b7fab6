// SPDX-License-Identifier: GPL-2.0-or-later
// tmbclean on the page.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/language_file.hpp"
#include "platform/hosts/browser/browser_machine.hpp"
#include "platform/hosts/browser/stored_files.hpp"
#include "tools/clean/clean_menu.hpp"
#include "web/seed.hpp"

int main() {
    static std::vector<std::string> problems;
    {
        platform::BrowserMachine pc;
        platform::browser::KeepFilesInBrowserStorage();
        web::SeedWorkingFolder();
        std::uint8_t language = 0;
        console::ReadLanguageFile(language);
        console::ToolkitState toolkit;  // quit flag and sound switch start at 0
        console::Io io(pc, toolkit);
        clean::RunCleanMenu(io, language, &problems);
    }
    // Gone from the program's folder is not gone: a recording the storage
    // kept is still offered, and said so in the end box.
    for (const std::string& name : platform::browser::TakeKeptInStorage())
        problems.push_back(name + ": not removed with its list: the browser's storage kept it");
    for (const std::string& problem : problems) std::fprintf(stderr, "tmbclean: %s\n", problem.c_str());
    std::exit(0);
}
