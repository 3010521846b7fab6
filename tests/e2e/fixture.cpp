// SPDX-License-Identifier: GPL-2.0-or-later
#include "e2e/fixture.hpp"

namespace e2e {

::testing::AssertionResult ShowsIn(const ScreenGrid& g, int column, int row, const std::string& text, int fg,
                                   int bg) {
    // Decoded first, so that one index step is one screen column. A character such as "─" takes
    // three bytes in UTF-8, and counting bytes would shift every cell after it.
    const std::u32string glyphs = Utf32(text);
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const int c = column + static_cast<int>(i);
        const Cell& cell = g.At(c, row);
        const bool blank = glyphs[i] == U' ';
        // A blank shows only its background; its foreground is not seen.
        if (cell.glyph != glyphs[i] || cell.bg != bg || (!blank && cell.fg != fg))
            return ::testing::AssertionFailure()
                   << "at (" << c << ", " << row << ") wanted \"" << text << "\" in " << fg << " on " << bg
                   << "; found \"" << g.Text(column, row, static_cast<int>(glyphs.size())) << "\", cell " << c
                   << " in " << cell.fg << " on " << cell.bg << "\n"
                   << g.Dump();
    }
    return ::testing::AssertionSuccess();
}

bool E2e::WaitForTitlePrompt() {
    return pane_.WaitFor("the title prompt", [](const ScreenGrid& g) {
        return g.RowText(25).find("Enter") != std::string::npos || g.RowText(25).find("Intro") != std::string::npos;
    });
}

bool E2e::WaitForMenu() {
    // The version row is drawn late in the menu's build-up, the signs last.
    return pane_.WaitFor("the main menu", [](const ScreenGrid& g) {
        return g.Shows(39, 20, "            v2.42") && g.Shows(21, 14, "+") && g.Shows(21, 20, ":");
    });
}

bool E2e::StartToMenu(GameFolder& folder, const std::string& term, const std::string& terminfo) {
    pane_.Start(folder.Path(), GameBinary, term, terminfo);
    // WaitFor has already recorded the failure, so a second wait would only add another timeout.
    // Enter must not be sent before the prompt is seen.
    if (!WaitForTitlePrompt()) return false;
    pane_.Keys({"Enter"});
    return WaitForMenu();
}

// Takes a single capture and does not wait, so call it after WaitForExit has seen both E2E marks.
void E2e::ExpectTerminalGivenBack() {
    const std::string after = pane_.CapturePlain();
    // rfind from position 0 can only match at the very start, so the exit line must be the first
    // text on the screen, with nothing of the game above it.
    EXPECT_EQ(after.rfind("E2E-EXIT=0", 0), 0u) << "the normal screen is back:\n" << after;
    const std::size_t modesAt = after.find("E2E-MODES=") + 10;
    // The added spaces let each mode match as a whole word: " -echo " does not contain " echo ",
    // so a mode left switched off is caught.
    const std::string modes = " " + after.substr(modesAt, after.find('\n', modesAt) - modesAt) + " ";
    for (const char* mode : {"isig ", "icanon ", "echo ", "icrnl ", "opost "})
        EXPECT_NE(modes.find(std::string(" ") + mode), std::string::npos) << mode << "in " << modes;
}

}  // namespace e2e
