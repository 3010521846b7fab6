// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/raster/built_in_font.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform::raster {

const PcFont& BuiltInFont() {
    static const PcFont font = [] {
        std::string error;
        auto parsed = LoadPsf(PcFontFile(), &error);
        // The bytes were fixed at build time and the raster tests parse them,
        // so this is a broken build, not a player's problem.
        if (!parsed) {
            std::fprintf(stderr, "the built-in PC font is broken: %s\n", error.c_str());
            std::abort();
        }
        return *parsed;
    }();
    return font;
}

}  // namespace platform::raster
