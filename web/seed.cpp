// SPDX-License-Identifier: GPL-2.0-or-later
#include "web/seed.hpp"

#include <sys/stat.h>

#include "console/io.hpp"
#include "console/language_file.hpp"
#include "platform/files/files.hpp"
#include "scores/score_file.hpp"

namespace web {

namespace {

bool Exists(std::string_view name) {
    struct stat st {};
    return ::stat(platform::ResolveFileName(name).c_str(), &st) == 0;
}

}  // namespace

void SeedWorkingFolder() {
    if (!Exists(console::LanguageFileName)) console::WriteLanguageFile(console::lang::English);
    for (std::uint16_t mode = 1; mode <= 4; ++mode)
        if (!Exists(scores::ScoreFileName(mode))) scores::SaveScoreList(mode, scores::DefaultScoreList());
}

}  // namespace web
