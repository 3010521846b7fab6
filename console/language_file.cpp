// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/language_file.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/files/files.hpp"

namespace console {

namespace {

// A missing language file mostly means the program was started outside the
// game folder (say, from the home folder after installing): the usual error
// line, then how to play.
constexpr const char* NotAGameFolderHint =
    "file not found\n"
    "This folder holds no Tumbarok game. To play, start the launcher 'tumbarok': it\n"
    "prepares your game folder (~/.local/share/tumbarok) and plays there. Or start\n"
    "the program in a game folder, the one that holds tumblang.dat.";

}  // namespace

void ReadLanguageFile(std::uint8_t& language) {
    struct stat st {};
    if (::stat(platform::ResolveFileName(LanguageFileName).c_str(), &st) != 0 && errno == ENOENT)
        platform::FatalIoError(platform::FileNotFound, LanguageFileName, NotAGameFolderHint);
    platform::RecordFile file;
    file.OpenExisting(LanguageFileName, 1);
    file.Read(&language);
    file.Close();
}

void WriteLanguageFile(std::uint8_t language) {
    platform::RecordFile file;
    file.Create(LanguageFileName, 1);
    file.Write(&language);
    file.Close();
}

}  // namespace console
