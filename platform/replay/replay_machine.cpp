// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/replay/replay_machine.hpp"

#include <algorithm>
#include <cstdlib>

#include "platform/seam/pc_keys.hpp"

namespace platform::replay {

namespace {

// Feeds a program the inputs of a tape and, when paced, makes it wait for each. Program calls for
// keys or the clock go through Take, which checks the kind against the input read ahead in next_;
// delays go through Pass. Both move posMs_, the recorded time reached, and CatchUp then sleeps
// until the host clock gets there, handling the viewer's keys meanwhile. An anchor pairs one host
// moment with one recorded moment, and has to be set anew whenever speed changes or a pause ends.
constexpr int SlowestEighths = 1;   // an eighth of the speed
constexpr int FastestEighths = 128; // sixteen times

// The numbers follow the order of ReplayMachine::Ask, which is private to the class and so arrives
// as an int.
const char* Asked(int ask) {
    switch (ask) {
    case 0: return "a key check";
    case 1: return "a key";
    default: return "the clock";
    }
}

}  // namespace

ReplayMachine::ReplayMachine(Machine& behind, std::span<const std::uint8_t> tape, ReplayPace pace)
    : Machine(&behind), behind_(behind), reader_(tape), pace_(pace) {
    hasNext_ = reader_.Next(next_);
    Anchor(0);
    behind_.ReplayView(false, speedEighths_);
}

void ReplayMachine::End(ReplayEnd end, const std::string& what) {
    const std::uint32_t index = taken_ + 1;
    if (endHandler_ != nullptr) {
        endHandler_(end, index, what);
        // End is [[noreturn]] and its callers carry on as if the check had passed, so a returning
        // handler must not get through.
        std::abort();  // a handler that returned
    }
    if (end == ReplayEnd::Stopped) throw ReplayStopped{};
    throw ReplayDiverged(index, what);
}

TapeEvent ReplayMachine::Take(Ask ask) {
    const int asked = static_cast<int>(ask);
    if (!hasNext_) {
        End(ReplayEnd::Diverged, "input " + std::to_string(taken_ + 1) + ": the recording has ended, the game asked for " +
                                     Asked(asked));
    }
    const bool fits = ask == Ask::KeyCheck ? next_.Kind == Input::NoKey || next_.Kind == Input::KeyWaiting
                      : ask == Ask::Key    ? next_.Kind == Input::KeyRead
                                           : next_.Kind == Input::Reading;
    if (!fits) {
        End(ReplayEnd::Diverged, "input " + std::to_string(taken_ + 1) + ": the recording has " + Describe(next_) +
                                     ", the game asked for " + Asked(asked));
    }
    const TapeEvent event = next_;
    if (pace_ == ReplayPace::AsRecorded) {
        posMs_ = std::max(posMs_, event.AtMs);
        CatchUp();
    }
    // Counted only after the wait, so a stop during CatchUp reports the input still being waited
    // for.
    ++taken_;
    hasNext_ = reader_.Next(next_);
    return event;
}

bool ReplayMachine::KeyPressed() { return Take(Ask::KeyCheck).Kind == Input::KeyWaiting; }

std::uint8_t ReplayMachine::ReadKey() { return Take(Ask::Key).Code; }

TimeOfDay ReplayMachine::GetTime() { return TimeOfDayOf(Take(Ask::Clock).OfDay); }

void ReplayMachine::Sound(std::uint16_t hz) {
    // Kept so that a pause can silence the machine behind and restore the tone afterwards.
    soundingHz_ = hz;
    if (hz == 0)
        behind_.NoSound();
    else
        behind_.Sound(hz);
}

void ReplayMachine::Finish() {
    if (hasNext_) {
        End(ReplayEnd::Diverged, "input " + std::to_string(taken_ + 1) + ": the game has ended, the recording goes on with " +
                                     Describe(next_));
    }
}

void ReplayMachine::Pass(std::int64_t ms) {
    if (pace_ != ReplayPace::AsRecorded) return;
    // Never past the next input: the recorded run spent at least this long.
    posMs_ += ms;
    // The inner max keeps the position from moving back. At 100 with the next input at 120, a
    // delay of 50 reaches 120; after the last input it counts in full.
    if (hasNext_) posMs_ = std::min(posMs_, std::max(next_.AtMs, posMs_ - ms));
    CatchUp();
}

std::int64_t ReplayMachine::RecordedNow() {
    return anchorRecMs_ + (behind_.ElapsedMs() - anchorHostMs_) * speedEighths_ / 8;
}

void ReplayMachine::Anchor(std::int64_t recordedMs) {
    anchorHostMs_ = behind_.ElapsedMs();
    anchorRecMs_ = recordedMs;
}

void ReplayMachine::CatchUp() {
    for (;;) {
        TakeViewerKeys();
        // Worked out afresh each turn, since a viewer key may have moved the anchor or the speed.
        // At 16 eighths, 2000 recorded ms past the anchor are due after 1000 host ms.
        const std::int64_t due = anchorHostMs_ + (posMs_ - anchorRecMs_) * 8 / speedEighths_;
        const std::int64_t left = due - behind_.ElapsedMs();
        if (left <= 0) return;
        // The delay is 16 bits wide, so a longer wait is slept in pieces of at most 60000 ms; a
        // key ends one early.
        behind_.DelayOrKey(static_cast<std::uint16_t>(std::min<std::int64_t>(left, 60000)));
    }
}

void ReplayMachine::TakeViewerKeys() {
    while (behind_.KeyPressed()) ViewerKey(behind_.ReadKey());
}

void ReplayMachine::ViewerKey(std::uint8_t code) {
    if (code == ControlCode::Esc) {
        behind_.NoSound();
        End(ReplayEnd::Stopped, "stopped");
    }
    if (code == ' ') {
        PauseUntilSpace();
        return;
    }
    if (code != 0) return;
    const std::uint8_t scan = behind_.ReadKey();
    const int before = speedEighths_;
    // Taken before Faster, because RecordedNow uses the current speed; otherwise time already
    // passed would be counted at the new one. The min keeps the anchor from running ahead of
    // posMs_ when the host is late.
    const std::int64_t at = std::min(posMs_, RecordedNow());
    Faster(scan);
    if (speedEighths_ != before) Anchor(at);
}

// Right doubles the speed, Left halves it; the machine behind is told.
void ReplayMachine::Faster(std::uint8_t scan) {
    const int before = speedEighths_;
    if (scan == ScanCode::Right) speedEighths_ = std::min(FastestEighths, speedEighths_ * 2);
    // Halving 1 gives 0, which CatchUp would divide by; the max holds it at 1.
    if (scan == ScanCode::Left) speedEighths_ = std::max(SlowestEighths, speedEighths_ / 2);
    if (speedEighths_ != before) behind_.ReplayView(paused_, speedEighths_);
}

void ReplayMachine::PauseUntilSpace() {
    const std::int64_t at = std::min(posMs_, RecordedNow());
    behind_.NoSound();
    paused_ = true;
    behind_.ReplayView(paused_, speedEighths_);
    for (;;) {
        const std::uint8_t code = behind_.ReadKey();  // sleeps until a key
        if (code == ' ') break;
        if (code == ControlCode::Esc) End(ReplayEnd::Stopped, "stopped");
        // Needs no anchor of its own: the position was fixed on entry and is anchored once the
        // pause ends.
        if (code == 0) Faster(behind_.ReadKey());
    }
    paused_ = false;
    behind_.ReplayView(paused_, speedEighths_);
    if (soundingHz_ != 0) behind_.Sound(soundingHz_);
    Anchor(at);
}

}  // namespace platform::replay
