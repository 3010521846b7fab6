// SPDX-License-Identifier: GPL-2.0-or-later
// A player for whole levels on the headless host. It sits in the random
// source: every time the game draws the next number, the block about to fall
// is the one still shown as "next", so the player reads that and the fall
// space off the screen and schedules the keys that steer the block to a
// column where it makes a correct sum, else somewhere harmless.
#pragma once

#include <cstdint>

#include "platform/hosts/headless/headless_machine.hpp"

namespace playtest {

// The number in the three characters at (column, row) of the screen; 1000
// for the special block, 0 when none.
int SeeNumber(const platform::TextScreen& screen, int column, int row);

class AutoPlayer : public platform::RandomSource {
public:
    enum class Style { Steer, StayInMiddle };

    AutoPlayer(platform::HeadlessMachine& pc, std::uint16_t variant, std::int16_t level, Style style = Style::Steer);
    int Next(int n) override;

    // The column chosen for the block that falls next (0 before the first).
    int LastTarget() const { return lastTarget_; }
    int Plans() const { return plans_; }

private:
    void Plan();
    int ChooseColumn(int number) const;

    platform::HeadlessMachine& pc_;
    std::uint16_t variant_;
    std::int16_t level_;
    Style style_;
    double plannedAt_ = -1;
    int lastTarget_ = 0;
    int plans_ = 0;
};

}  // namespace playtest
