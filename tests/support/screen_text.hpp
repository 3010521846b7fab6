// SPDX-License-Identifier: GPL-2.0-or-later
// A text screen read back as UTF-8, for tests and tools that look at what the
// program drew. Column and row are 1-based and absolute.
#pragma once

#include <string>

#include "platform/seam/pc_text.hpp"
#include "platform/seam/text_screen.hpp"

namespace testing_support {

inline std::string ScreenText(const platform::TextScreen& screen, int column, int row, int length) {
    std::string out;
    for (int c = column; c < column + length && c <= platform::TextScreen::Columns; ++c)
        platform::AppendUtf8(out, screen.CharAt(c, row));
    return out;
}

inline std::string RowText(const platform::TextScreen& screen, int row) {
    return ScreenText(screen, 1, row, platform::TextScreen::Columns);
}

// The 25 rows joined by '\n'.
inline std::string ScreenText(const platform::TextScreen& screen) {
    std::string out;
    for (int row = 1; row <= platform::TextScreen::Rows; ++row) {
        out += RowText(screen, row);
        if (row < platform::TextScreen::Rows) out += '\n';
    }
    return out;
}

}  // namespace testing_support
