// SPDX-License-Identifier: GPL-2.0-or-later
// tmbseed DIR: prepares a game folder. Creates DIR when needed and writes the
// language file (English) and the four default score lists where they are
// missing; an existing file is never touched.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/language_file.hpp"
#include "platform/files/files.hpp"
#include "scores/score_file.hpp"

namespace {

bool Exists(std::string_view name) {
    struct stat st {};
    return ::stat(platform::ResolveFileName(name).c_str(), &st) == 0;
}

bool MakeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs("usage: tmbseed DIR\n", stdout);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-') {
        std::fputs("usage: tmbseed DIR\n", stderr);
        return 1;
    }
    const std::string folder = argv[1];
    if (!MakeFolders(folder) || ::chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "tmbseed: %s: %s\n", folder.c_str(), std::strerror(errno));
        return 1;
    }
    if (!Exists(console::LanguageFileName)) console::WriteLanguageFile(console::lang::English);
    for (std::uint16_t mode = 1; mode <= 4; ++mode)
        if (!Exists(scores::ScoreFileName(mode))) scores::SaveScoreList(mode, scores::DefaultScoreList());
    return 0;
}
