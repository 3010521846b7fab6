// SPDX-License-Identifier: GPL-2.0-or-later
// tmbseed [--from-locale] DIR: prepares a game folder (seed.hpp). Makes DIR
// and the folders on its way where they are missing, private to the player
// as XDG asks; the language file is English, or with --from-locale the
// player's language. Failures are the programs' runtime errors.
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
    "Usage: tmbseed [--from-locale] DIR\n"
    "Prepares the game folder DIR: makes it (and the folders on its way, mode\n"
    "0700) where missing, and writes the language file and the four default\n"
    "score lists where they are missing or empty; every other file is kept.\n"
    "The language file says English, or with --from-locale the language of\n"
    "LC_ALL, LC_MESSAGES or LANG (Dutch, Spanish and Frisian; else English).\n"
    "Exit status: 0, 64 for a bad command line, or a runtime error's number\n"
    "(3 a folder on the way is not one, 4, 5 access denied, 101 write failed).\n";

void MakeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            const int err = errno;
            platform::FatalIoError(platform::OpenErrorCode(err, part), part, std::strerror(err));
        }
        if (slash == std::string::npos) return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool fromLocale = false, options = true;
    std::vector<std::string> folders;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options && (arg == "--help" || arg == "-h")) {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (options && arg == "--") options = false;
        else if (options && arg == "--from-locale") fromLocale = true;
        else if (options && arg.size() > 1 && arg[0] == '-') folders.clear(), folders.resize(2);  // unknown option
        else folders.push_back(arg);
    }
    if (folders.size() != 1 || folders[0].empty()) {
        std::fputs("tmbseed: bad command line (try 'tmbseed --help')\n", stderr);
        return 64;
    }
    const std::string& path = folders[0];
    MakeFolders(path);
    if (::chdir(path.c_str()) != 0) {
        const int err = errno;
        platform::FatalIoError(platform::OpenErrorCode(err, path), path, std::strerror(err));
    }
    seed::SeedWorkingFolder(fromLocale ? seed::LanguageOfEnvironment() : console::lang::English);
    return 0;
}
