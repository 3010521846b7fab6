// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/replay/recording_machine.hpp"

namespace platform::replay {

// Each input is taken from the machine behind first, then noted with the time elapsed once the
// call has returned, and handed on unchanged. The tape starts at construction, so the first
// input's gap counts from there.
RecordingMachine::RecordingMachine(Machine& behind, TapeWriter& tape)
    : Machine(&behind), behind_(behind), tape_(tape) {
    tape_.Start(behind_.ElapsedMs());
}

bool RecordingMachine::KeyPressed() {
    const bool waiting = behind_.KeyPressed();
    tape_.KeyCheck(waiting, behind_.ElapsedMs());
    return waiting;
}

std::uint8_t RecordingMachine::ReadKey() {
    const std::uint8_t code = behind_.ReadKey();
    tape_.KeyRead(code, behind_.ElapsedMs());
    return code;
}

TimeOfDay RecordingMachine::GetTime() {
    const TimeOfDay time = behind_.GetTime();
    tape_.Reading(time, behind_.ElapsedMs());
    return time;
}

}  // namespace platform::replay
