// SPDX-License-Identifier: GPL-2.0-or-later
// The product name in block letters (█ ▀ ▄ and spaces), for the title
// screen and the main menu. Each text is laid out exactly as it is written
// for the read-back, leading spaces included.
#pragma once

#include <array>
#include <cstddef>

#include "console/pc_names.hpp"
#include "platform/seam/pc_text.hpp"

namespace game::banner {

using namespace platform::literals;

// TUM: rows 3 to 9 from column 1; letters from column 17 on a ledge.
inline constexpr std::array<platform::PcText, 7> TitleTum = {
    "                █████████  ███   ███  ████▄ ▄████                "_pc,
    "                ▀▀▀███▀▀▀  ███   ███  ███▀███▀███                "_pc,
    "                   ███     ███   ███  ███ ▀█▀ ███                "_pc,
    "                   ███     ███   ███  ███     ███                "_pc,
    "                   ███     ███▄▄▄███  ███     ███                "_pc,
    "                   ███     ▀███████▀  ███     ███                "_pc,
    "                ▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄        "_pc,
};

// BAROK: rows 12 to 18 from column 1; letters from column 10.
inline constexpr std::array<platform::PcText, 7> TitleBarok = {
    "         █████████▄   ▄██████▄   █████████▄   ▄██████▄   ███   ▄██▀    "_pc,
    "         ███    ███  ███    ███  ███    ███  ███    ███  ███ ▄██▀      "_pc,
    "         █████████   ███    ███  █████████▀  ███    ███  █████▀        "_pc,
    "         ███    ███  ██████████  ███  ▀██▄   ███    ███  ███▀██▄       "_pc,
    "         ███    ███  ███    ███  ███    ███  ███    ███  ███  ▀██▄     "_pc,
    "         █████████▀  ███    ███  ███    ███   ▀██████▀   ███    ▀██    "_pc,
    "         ▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄"_pc,
};

// BAROK drawn straight when the screen does not read back: the same letters
// a little wider apart, from column 8.
inline constexpr std::array<platform::PcText, 7> TitleBarokDirect = {
    "█████████▄    ▄██████▄    █████████▄   ▄██████▄    ███   ▄██▀"_pc,
    "███    ███   ███    ███   ███    ███  ███    ███   ███ ▄██▀  "_pc,
    "█████████    ███    ███   █████████▀  ███    ███   █████▀    "_pc,
    "███    ███   ██████████   ███  ▀██▄   ███    ███   ███▀██▄   "_pc,
    "███    ███   ███    ███   ███    ███  ███    ███   ███  ▀██▄ "_pc,
    "█████████▀   ███    ███   ███    ███   ▀██████▀    ███    ▀██"_pc,
    "▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄"_pc,
};

// The menu banner: rows 3 to 7 from column 2; letters from column 7.
inline constexpr std::array<platform::PcText, 5> MenuBanner = {
    "     ██████  ██   ██  ██▄   ▄██ ██████▄ ▄█████▄ ██████▄ ▄█████▄ ██   ▄█▀  "_pc,
    "       ██    ██   ██  ███▄ ▄███ ██   ██ ██   ██ ██   ██ ██   ██ ██ ▄█▀    "_pc,
    "       ██    ██   ██  ██▀█▄█▀██ ██████  ███████ ██████▀ ██   ██ ████▄     "_pc,
    "       ██    ██   ██  ██  ▀  ██ ██   ██ ██   ██ ██  ▀█▄ ██   ██ ██  ▀█▄   "_pc,
    "       ██    ▀█████▀  ██     ██ ██████▀ ██   ██ ██   ██ ▀█████▀ ██    ▀█  "_pc,
};

inline constexpr std::size_t TitleTumIndent = 16;
inline constexpr std::size_t MenuBannerIndent = 5;

// A line without its first `indent` characters and without trailing spaces:
// what is drawn straight at the letters' own column.
constexpr platform::PcText DirectLine(platform::PcText line, std::size_t indent) {
    platform::PcText rest = line.substr(indent);
    while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
    return rest;
}

constexpr bool OnlyBlockGlyphs(platform::PcText line) {
    for (char ch : line)
        if (ch != ' ' && !console::IsBlockGlyph(static_cast<unsigned char>(ch))) return false;
    return true;
}

template <std::size_t N>
constexpr bool AllLines(const std::array<platform::PcText, N>& lines, std::size_t minLength, std::size_t maxLength,
                        std::size_t indent) {
    for (platform::PcText line : lines) {
        if (line.size() < minLength || line.size() > maxLength || !OnlyBlockGlyphs(line)) return false;
        for (std::size_t i = 0; i < indent; ++i)
            if (line[i] != ' ') return false;
    }
    return true;
}

// The sizes the screens rely on.
static_assert(AllLines(TitleTum, 65, 65, TitleTumIndent));
static_assert(AllLines(TitleBarok, 71, 77, 9) && TitleBarok[0][9] != ' ');
static_assert(AllLines(TitleBarokDirect, 61, 69, 0));
static_assert(AllLines(MenuBanner, 74, 74, MenuBannerIndent));
// The read-back probe: the top-left cell of the T at (17, 3).
static_assert(platform::PcAt(TitleTum[0], 16) == console::FullBlock);

}  // namespace game::banner
