// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/replay/replay_machine.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/seam/pc_keys.hpp"

namespace platform::replay {

namespace {

constexpr int SlowestEighths = 1;   // an eighth of the speed
constexpr int FastestEighths = 128; // sixteen times

// A viewer's wait longer than this, as the recorded game waited for a key,
// is cut to the second length and said so on the screen's last row.
constexpr std::int64_t LongestWaitMs = 5000;
constexpr std::int64_t ShortenedWaitMs = 2000;
// A sleep that came back this much later than asked was the host's hold (or
// a suspension): time the viewer did not watch, so the replay was paused.
constexpr std::int64_t HeldLateMs = 250;
constexpr int NoticeRow = platform::TextScreen::Rows;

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
        const std::int64_t wait = event.AtMs - posMs_;
        if (wait > LongestWaitMs) {
            // Only the pace changes: the game gets the recorded input all the same.
            Anchor(std::min(posMs_, RecordedNow()));
            anchorRecMs_ += wait - ShortenedWaitMs;
            ++shortenedWaits_;
            ShowNotice(wait);
        }
        posMs_ = std::max(posMs_, event.AtMs);
        CatchUp();
        if (noticeShown_) HideNotice();
    }
    ++taken_;
    hasNext_ = reader_.Next(next_);
    return event;
}

bool ReplayMachine::KeyPressed() { return Take(Ask::KeyCheck).Kind == Input::KeyWaiting; }

std::uint8_t ReplayMachine::ReadKey() { return Take(Ask::Key).Code; }

TimeOfDay ReplayMachine::GetTime() { return TimeOfDayOf(Take(Ask::Clock).OfDay); }

void ReplayMachine::Sound(std::uint16_t hz) {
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
        const std::int64_t due = anchorHostMs_ + (posMs_ - anchorRecMs_) * 8 / speedEighths_;
        const std::int64_t before = behind_.ElapsedMs();
        const std::int64_t left = due - before;
        if (left <= 0) return;
        const std::int64_t asked = std::min<std::int64_t>(left, 60000);
        behind_.DelayOrKey(static_cast<std::uint16_t>(asked));
        // Held: the replay goes on from where it stood, not racing to catch up.
        const std::int64_t late = behind_.ElapsedMs() - before - asked;
        if (late > HeldLateMs) anchorHostMs_ += late;
    }
}

void ReplayMachine::ShowNotice(std::int64_t waitMs) {
    TextScreen& screen = behind_.Screen();
    if (!noticeShown_) {
        for (int column = 1; column <= TextScreen::Columns; ++column) {
            savedRow_[2 * (column - 1)] = screen.CharAt(column, NoticeRow);
            savedRow_[2 * (column - 1) + 1] = screen.AttrAt(column, NoticeRow);
        }
    }
    noticeShown_ = true;
    char text[TextScreen::Columns + 1];
    const int length = std::snprintf(text, sizeof text, "The game waited %lld s here for a key: shown as %lld s",
                                     static_cast<long long>(waitMs / 1000),
                                     static_cast<long long>(ShortenedWaitMs / 1000));
    const int from = (TextScreen::Columns - length) / 2;
    for (int column = 1; column <= TextScreen::Columns; ++column) {
        const int at = column - 1 - from;
        const char c = at >= 0 && at < length ? text[at] : ' ';
        screen.SetCell(column, NoticeRow, static_cast<std::uint8_t>(c), 0x70);
    }
}

void ReplayMachine::HideNotice() {
    TextScreen& screen = behind_.Screen();
    for (int column = 1; column <= TextScreen::Columns; ++column)
        screen.SetCell(column, NoticeRow, savedRow_[2 * (column - 1)], savedRow_[2 * (column - 1) + 1]);
    noticeShown_ = false;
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
    const std::int64_t at = std::min(posMs_, RecordedNow());
    Faster(scan);
    if (speedEighths_ != before) Anchor(at);
}

// Right doubles the speed, Left halves it; the machine behind is told.
void ReplayMachine::Faster(std::uint8_t scan) {
    const int before = speedEighths_;
    if (scan == ScanCode::Right) speedEighths_ = std::min(FastestEighths, speedEighths_ * 2);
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
        if (code == 0) Faster(behind_.ReadKey());
    }
    paused_ = false;
    behind_.ReplayView(paused_, speedEighths_);
    if (soundingHz_ != 0) behind_.Sound(soundingHz_);
    Anchor(at);
}

}  // namespace platform::replay
