// SPDX-License-Identifier: GPL-2.0-or-later
// The request to enlarge a too small terminal, in the language of the
// language file, from both programs.
#include <string>

#include "e2e/fixture.hpp"

namespace {

using EnlargeRequest = e2e::E2e;
using e2e::GameFolder;

TEST_F(EnlargeRequest, TheEnlargeRequestSpeaksTheProgramsLanguage) {
    const struct {
        // Written to the seeded folder for each run. 7 expects the same English text as 3.
        std::uint8_t language;
        const std::string* binary;
        const char* shown;
    } cases[] = {
        {1, &e2e::GameBinary, "Maak de terminal groter, tot 80 x 25 (nu 60 x 20)."},
        {2, &e2e::GameBinary, "Agranda el terminal hasta 80 x 25 (ahora mide 60 x 20)."},
        {3, &e2e::GameBinary, "Please enlarge the terminal to 80 x 25 (it is now 60 x 20)."},
        {4, &e2e::GameBinary, "Bitte das Terminal auf 80 x 25 vergrößern (jetzt 60 x 20)."},
        {5, &e2e::GameBinary, "Meitsje de terminal grutter, oant 80 x 25 (no 60 x 20)."},
        {7, &e2e::GameBinary, "Please enlarge the terminal to 80 x 25 (it is now 60 x 20)."},
        {2, &e2e::CleanBinary, "Agranda el terminal hasta 80 x 25 (ahora mide 60 x 20)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("language " + std::to_string(c.language) + ", " + *c.binary);
        // Folder and pane are made anew for each case, so every program starts in a terminal that
        // has not been shrunk by the case before.
        GameFolder folder(c.language);
        e2e::TmuxPane pane;
        pane.Start(folder.Path(), *c.binary);
        // Something of the program's own stands before the terminal shrinks.
        ASSERT_TRUE(pane.WaitFor("the first screen", [](const e2e::ScreenGrid& g) {
            // One sign in any row is enough, because the first screen differs between the two
            // programs.
            for (int row = 1; row <= e2e::Rows; ++row)
                if (g.RowText(row).find_first_not_of(' ') != std::string::npos) return true;
            return false;
        }));
        pane.Resize(60, 20);
        // The request is word-wrapped to the width: compare the words.
        std::string words;
        EXPECT_TRUE(pane.WaitFor("the request", [&](const e2e::ScreenGrid& g) {
            // The check can run on several captures, so each one starts from nothing. The string
            // lives outside the lambda to let a failure print the last words seen.
            words.clear();
            for (int row = 1; row <= 20; ++row) {
                std::string text = g.Text(1, row, 60);
                const auto first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
                if (first == std::string::npos) continue;
                // Indentation and trailing blanks go, and rows are joined by one blank: a row
                // ending in "80 x 25" and a next row "(nu 60 x 20)." give "80 x 25 (nu 60 x 20).".
                // Any other text left on the screen makes the comparison fail.
                words += (words.empty() ? "" : " ") + text.substr(first, last - first + 1);
            }
            return words == c.shown;
        })) << words;
    }
}

}  // namespace
