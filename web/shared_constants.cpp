// SPDX-License-Identifier: GPL-2.0-or-later
// Writes shared.js, what the page's JavaScript shares with the programs,
// from the C++ itself: built with the host's compiler and run by the page's
// build, so the page never carries a copy of its own.
//   tmbpageconstants FILE
#include <cstdio>
#include <fstream>
#include <string_view>
#include <utility>

#include "console/io.hpp"
#include "game/replay/recording_file.hpp"
#include "game/replay/watch.hpp"
#include "platform/hosts/browser/page_keys.hpp"

namespace {

// A JSON string of plain ASCII names (the table's own: no escapes needed).
std::string Quoted(std::string_view text) { return '"' + std::string(text) + '"'; }

void Write(std::ostream& out) {
    namespace replay = game::replay;
    using platform::browser::PageKeys;
    out << "// SPDX-License-Identifier: GPL-2.0-or-later\n"
           "// Written by the build from the C++ (web/shared_constants.cpp): do not edit.\n"
           "'use strict';\n"
           "self.TumbarokShared = Object.freeze({\n";
    out << "  ExtendedKey: " << platform::browser::ExtendedKey << ",\n";
    out << "  HoldKey: " << platform::browser::HoldKey << ",\n";
    out << "  MaxRecordingBytes: " << replay::MaxRecordingBytes << ",\n";
    out << "  NotARecordingStatus: " << replay::NotARecordingStatus << ",\n";
    out << "  UnreadableStatus: " << replay::UnreadableStatus << ",\n";
    out << "  DivergedStatus: " << replay::DivergedStatus << ",\n";
    out << "  // The PC's keys: [name, KeyboardEvent.key ('' for on-screen only), key event].\n";
    out << "  Keys: [\n";
    for (const auto& key : PageKeys)
        out << "    [" << Quoted(key.Name) << ", " << Quoted(key.BrowserKey) << ", " << key.Event << "],\n";
    out << "  ],\n";
    const std::pair<std::uint8_t, std::string_view> languages[] = {
        {console::lang::Dutch, "nl"},  {console::lang::Spanish, "es"}, {console::lang::English, "en"},
        {console::lang::German, "de"}, {console::lang::Frisian, "fy"},
    };
    out << "  // The game's language numbers as the page's lang.\n";
    out << "  Languages: {";
    for (const auto& [number, tag] : languages) out << " " << int{number} << ": " << Quoted(tag) << ",";
    out << " },\n";
    out << "});\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    Write(out);
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot be written\n", argv[1]);
        return 1;
    }
    return 0;
}
