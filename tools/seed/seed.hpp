// SPDX-License-Identifier: GPL-2.0-or-later
// The one way a game folder is prepared, for tmbseed (and through it the
// launcher and the scripts) and for the page: each of the language file and
// the four score lists gets its default where it is missing or empty (a full
// disk leaves an empty one); everything else is the player's and is kept.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace seed {

// The game's language for a locale name or a language tag ("nl_NL.UTF-8",
// "es-AR", "fy"), or 0 where the game does not speak it in full: German's
// texts are partial, so a German player gets the default.
std::uint8_t LanguageOf(std::string_view locale);

// The first of a player's languages (most wanted first) that the game speaks;
// English where there is none.
std::uint8_t LanguageOfPreferences(const std::vector<std::string_view>& tags);

// From the locale's message category, as the C library picks it: LC_ALL,
// then LC_MESSAGES, then LANG, the first one set deciding.
std::uint8_t LanguageOfEnvironment();

// Seeds the working folder; `language` goes into a new language file. A
// failure to write is the programs' runtime error.
void SeedWorkingFolder(std::uint8_t language);

}  // namespace seed
