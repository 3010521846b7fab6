// SPDX-License-Identifier: GPL-2.0-or-later
// A recorded tape as a list of inputs, to change one and write it again.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/replay/input_tape.hpp"

namespace testing_support {

inline std::vector<platform::replay::TapeEvent> ReadTape(std::span<const std::uint8_t> tape) {
    std::vector<platform::replay::TapeEvent> events;
    platform::replay::TapeReader reader(tape);
    for (platform::replay::TapeEvent e; reader.Next(e);) events.push_back(e);
    return events;
}

// The tape of `events`; it holds events.size() inputs.
inline std::vector<std::uint8_t> WriteTape(const std::vector<platform::replay::TapeEvent>& events) {
    using platform::replay::Input;
    platform::replay::TapeWriter writer(events.size() * 12 + 64);
    writer.Start(0);
    for (const platform::replay::TapeEvent& e : events) {
        if (e.Kind == Input::KeyRead)
            writer.KeyRead(e.Code, e.AtMs);
        else if (e.Kind == Input::Reading)
            writer.Reading(platform::replay::TimeOfDayOf(e.OfDay), e.AtMs);
        else
            writer.KeyCheck(e.Kind == Input::KeyWaiting, e.AtMs);
    }
    return {writer.Bytes().begin(), writer.Bytes().end()};
}

// The first steering key of the game (the check that found it and its two
// codes) moved past the next clock reading. The input (from 1) of that
// check, or 0 when the tape has no such key.
inline std::uint32_t MoveAKeyOneReadingLater(std::vector<platform::replay::TapeEvent>& events) {
    using platform::replay::Input;
    std::size_t at = 0;
    for (std::size_t i = 10; i + 2 < events.size() && at == 0; ++i)
        if (events[i].Kind == Input::KeyWaiting && events[i + 1].Kind == Input::KeyRead && events[i + 1].Code == 0)
            at = i;
    if (at == 0) return 0;
    std::size_t reading = at + 3;
    while (reading < events.size() && events[reading].Kind != Input::Reading) ++reading;
    if (reading == events.size()) return 0;
    std::rotate(events.begin() + static_cast<long>(at), events.begin() + static_cast<long>(at + 3),
                events.begin() + static_cast<long>(reading + 1));
    return static_cast<std::uint32_t>(at + 1);
}

}  // namespace testing_support
