// SPDX-License-Identifier: GPL-2.0-or-later
// The one-byte language file "tumblang.dat" in the working directory.
#pragma once

#include <cstdint>

namespace console {

inline constexpr const char* LanguageFileName = "tumblang.dat";

// Reads the first byte; a missing file ends the program with status 2, an
// empty one with 100.
void ReadLanguageFile(std::uint8_t& language);
// Replaces the file with the one byte.
void WriteLanguageFile(std::uint8_t language);

}  // namespace console
