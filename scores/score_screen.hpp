#pragma once

#include <cstdint>

#include "console/io.hpp"
#include "console/screen.hpp"

namespace scores {

// Places a finished game in its variant's list, shows the list, and takes a
// name when the result earned a place (the list is then saved).
void ShowScoreList(console::Io& io, std::uint8_t language, console::ScreenSnapshot& snapshot, std::uint16_t mode,
                   std::uint8_t readBackFailed, std::int16_t level, std::int16_t total);

}  // namespace scores
