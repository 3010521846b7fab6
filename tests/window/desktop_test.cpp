// SPDX-License-Identifier: GPL-2.0-or-later
// What the runtime error's box tells a player who has no terminal.
#include <gtest/gtest.h>

#include <string>

#include "platform/hosts/window/desktop.hpp"

namespace {

// Feeds runtime error lines to RuntimeErrorBoxText and checks the text built from each: the line
// itself, the game folder, and, for some list files, advice on making the list new. The table
// pairs each line with whether that advice is due, which turns on both the error number and the
// exact file name, in either case of letters.
TEST(RuntimeErrorBox, NamesTheFolderAndHowADamagedListIsMadeNew) {
    const std::string folder = "/home/p/.local/share/tumbarok";
    const std::string repair = "(tumbarok --reset-list) makes the list new.";
    struct Case {
        const char* line;
        bool repairs;
    };
    for (const Case& c : {
             Case{"Runtime error 100: tmbPfile.dat: read past the end", true},
             Case{"Runtime error 2: TMBDFILE.DAT: file not found", true},
             Case{"Runtime error 100: tmbkfile.dat: read past the end", true},
             // A list that could not be written is the disk's fault, not the list's.
             Case{"Runtime error 101: tmbPfile.dat: No space left on device", false},
             Case{"Runtime error 5: tmbmfile.dat: Permission denied", false},
             Case{"Runtime error 2: tumblang.dat: file not found", false},
             Case{"Runtime error 100: tmbXfile.dat: read past the end", false},
             Case{"Runtime error 100: tmbPfile.dat.old: read past the end", false},
         }) {
        SCOPED_TRACE(c.line);
        const std::string text = platform::window::RuntimeErrorBoxText(c.line, folder);
        EXPECT_TRUE(text.starts_with(std::string(c.line) + "\n\nGame folder: " + folder));
        // Checked in both directions: a `false` row fails if the advice turns up, as for error 101
        // on tmbPfile.dat.
        EXPECT_EQ(text.find(repair) != std::string::npos, c.repairs);
    }
    // With an empty folder the line comes back alone.
    EXPECT_EQ(platform::window::RuntimeErrorBoxText("Runtime error 3: x: y", ""), "Runtime error 3: x: y");
}

}  // namespace
