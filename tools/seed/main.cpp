// SPDX-License-Identifier: GPL-2.0-or-later
// tmbseed [--player] DIR: prepares a game folder (seed.hpp), making DIR and
// the folders on its way where they are missing. A player's folder (the
// launcher's, scripts/play's) is private to the player, as XDG asks, and its
// language file is in the player's language; the build's and the tests' are
// plain, in English. Failures are the programs' runtime errors.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/io.hpp"
#include "platform/files/file_calls.hpp"
#include "platform/files/files.hpp"
#include "tools/seed/seed.hpp"

namespace {

constexpr const char* Usage =
    "Usage: tmbseed [--player] DIR\n"
    "Prepares the game folder DIR: makes it (and the folders on its way) where\n"
    "missing, and writes the language file and the four default score lists\n"
    "where they are missing or empty; every other file is kept. The language\n"
    "file says English. With --player, for a player's own folder, the folders\n"
    "it makes are the player's alone (mode 0700) and the language is that of\n"
    "LC_ALL, LC_MESSAGES or LANG (Dutch, Spanish and Frisian; else English).\n"
    "Exit status: 0, 64 for a bad command line, or a runtime error's number\n"
    "(3 a folder on the way is not one, 4, 5 access denied, 101 write failed).\n";

void MakeFolders(const std::string& path, mode_t mode) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) {
            const int err = errno;
            platform::FatalIoError(platform::OpenErrorCode(err, part), part, std::strerror(err));
        }
        if (slash == std::string::npos) return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool player = false, options = true;
    std::vector<std::string> folders;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options && (arg == "--help" || arg == "-h")) {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (options && arg == "--") options = false;
        else if (options && arg == "--player") player = true;
        else if (options && arg.size() > 1 && arg[0] == '-') folders.clear(), folders.resize(2);  // unknown option
        else folders.push_back(arg);
    }
    if (folders.size() != 1 || folders[0].empty()) {
        std::fputs("tmbseed: bad command line (try 'tmbseed --help')\n", stderr);
        return 64;
    }
    const std::string& path = folders[0];
    MakeFolders(path, player ? 0700 : 0777);
    if (::chdir(path.c_str()) != 0) {
        const int err = errno;
        platform::FatalIoError(platform::OpenErrorCode(err, path), path, std::strerror(err));
    }
    seed::SeedWorkingFolder(player ? seed::LanguageOfEnvironment() : console::lang::English);
    return 0;
}
