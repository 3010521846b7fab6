// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/seed/seed.hpp"

#include <sys/stat.h>

#include <cstdlib>

#include "console/io.hpp"
#include "console/language_file.hpp"
#include "platform/files/files.hpp"
#include "scores/score_file.hpp"

namespace seed {

namespace {

// A file to write: none under any spelling, or an empty regular one. A link,
// a folder or a file with something in it is left alone.
bool WantsDefault(std::string_view name) {
    struct stat st {};
    // lstat looks at the link itself, so a link to an empty file is not regular and is left alone.
    // Any failure counts as missing.
    if (::lstat(platform::ResolveFileName(name).c_str(), &st) != 0) return true;
    return S_ISREG(st.st_mode) && st.st_size == 0;
}

}  // namespace

std::uint8_t LanguageOf(std::string_view locale) {
    // "nl_NL.UTF-8" is cut to "nl"; "fy" has no separator and stays whole.
    const std::string_view language = locale.substr(0, locale.find_first_of("_-.@"));
    // "C" and "POSIX" end here with 0.
    if (language.size() != 2) return 0;
    // Setting bit 0x20 makes ASCII capitals small, so "NL" matches as well.
    const char first = static_cast<char>(language[0] | 0x20), second = static_cast<char>(language[1] | 0x20);
    if (first == 'n' && second == 'l') return console::lang::Dutch;
    if (first == 'e' && second == 's') return console::lang::Spanish;
    if (first == 'f' && second == 'y') return console::lang::Frisian;
    if (first == 'e' && second == 'n') return console::lang::English;
    return 0;
}

std::uint8_t LanguageOfPreferences(const std::vector<std::string_view>& tags) {
    for (std::string_view tag : tags)
        if (const std::uint8_t language = LanguageOf(tag)) return language;
    return console::lang::English;
}

std::uint8_t LanguageOfEnvironment() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // An empty variable counts as unset.
        if (value == nullptr || *value == '\0') continue;
        const std::uint8_t language = LanguageOf(value);
        // The first variable set decides even when its language is unknown: LC_ALL=de_DE with
        // LANG=nl_NL gives English.
        return language != 0 ? language : console::lang::English;
    }
    return console::lang::English;
}

void SeedWorkingFolder(std::uint8_t language) {
    // Each file is judged by itself, so a half-filled folder gets only what it lacks.
    if (WantsDefault(console::LanguageFileName)) console::WriteLanguageFile(language);
    for (std::uint16_t mode = 1; mode <= 4; ++mode)
        if (WantsDefault(scores::ScoreFileName(mode))) scores::SaveScoreList(mode, scores::DefaultScoreList());
}

}  // namespace seed
