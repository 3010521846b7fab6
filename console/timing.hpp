// SPDX-License-Identifier: GPL-2.0-or-later
// Timed waits that notice a held machine, the sound gate and the delay
// calibration.
#pragma once

#include <cstdint>

#include "console/io.hpp"

namespace console {

// Waits of 74 ms or less are short (a calibrated platform delay); 75 ms and
// more are long (they watch the clock and may set PauseDetected).
inline constexpr std::int16_t LongWaitThreshold = 75;

void TimedWait(Io& io, std::int16_t ms);
// Like TimedWait, but returns early when a key is waiting (without reading it).
void TimedWaitOrKey(Io& io, std::int16_t ms);
// Starts a tone when SoundOn is 1; never stops one.
void Tone(Io& io, std::uint16_t hz);
void CalibrateDelay(Io& io, std::int16_t& calibration);

}  // namespace console
