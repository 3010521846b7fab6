// SPDX-License-Identifier: GPL-2.0-or-later
// A machine in front of another that gives the program the inputs of a tape
// instead of the other's: the same keys, clock readings and so the same
// random numbers, in the same order. The program draws on the machine behind
// and sounds through it.
//
// Paced as recorded, each input comes when it came, at the viewer's speed,
// and the keys of the machine behind belong to the viewer: Esc stops, Space
// pauses and goes on, Right doubles the speed and Left halves it. As fast as
// it can, nothing waits and the machine behind is not asked for keys.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "platform/seam/machine.hpp"
#include "platform/replay/input_tape.hpp"

namespace platform::replay {

// The program asked for something other than the tape's next input, or for
// more than it holds: its run is no longer the recorded one.
struct ReplayDiverged : std::runtime_error {
    ReplayDiverged(std::uint32_t index, const std::string& what) : std::runtime_error(what), Index(index) {}
    std::uint32_t Index;  // the input, from 1
};
// The viewer pressed Esc.
struct ReplayStopped {};

enum class ReplayPace { AsRecorded, AsFastAsItCan };

enum class ReplayEnd { Stopped, Diverged };
// Where the replay's early end goes instead of an exception (the page, whose
// build does not catch them): it must not return.
using ReplayEndHandler = void (*)(ReplayEnd end, std::uint32_t index, const std::string& what);

class ReplayMachine final : public Machine {
public:
    // `tape` must have passed CheckTape and stay alive.
    ReplayMachine(Machine& behind, std::span<const std::uint8_t> tape, ReplayPace pace);
    void SetEndHandler(ReplayEndHandler handler) { endHandler_ = handler; }

    bool KeyPressed() override;
    std::uint8_t ReadKey() override;
    void Sound(std::uint16_t hz) override;
    void NoSound() override { Sound(0); }
    TimeOfDay GetTime() override;
    void Delay(std::uint16_t ms) override { Pass(ms); }
    void DelayOrKey(std::uint16_t ms) override { Pass(ms); }
    void SetEnlargeRequest(EnlargeRequestSource source, const void* context) override {
        behind_.SetEnlargeRequest(source, context);
    }
    // The viewer's keys are read, whatever the recorded screen read.
    void Showing(ScreenKind, std::uint8_t language) override { behind_.Showing(ScreenKind::Replay, language); }

    // The game is over: every input must have been taken (else diverged).
    void Finish();
    std::uint32_t InputsTaken() const { return taken_; }
    // The viewer's speed, in eighths of the recorded one.
    int SpeedEighths() const { return speedEighths_; }

private:
    enum class Ask { KeyCheck, Key, Clock };
    TapeEvent Take(Ask ask);
    [[noreturn]] void End(ReplayEnd end, const std::string& what);
    // Recorded time `ms` passes; in a paced replay, waits for it.
    void Pass(std::int64_t ms);
    void CatchUp();
    void TakeViewerKeys();
    void ViewerKey(std::uint8_t code);
    void PauseUntilSpace();
    void Faster(std::uint8_t scan);
    std::int64_t RecordedNow();
    void Anchor(std::int64_t recordedMs);

    Machine& behind_;
    TapeReader reader_;
    const ReplayPace pace_;
    ReplayEndHandler endHandler_ = nullptr;
    TapeEvent next_{};
    bool hasNext_ = false;
    std::uint32_t taken_ = 0;
    std::int64_t posMs_ = 0;       // recorded time the replay has reached
    std::int64_t anchorHostMs_ = 0;
    std::int64_t anchorRecMs_ = 0;
    int speedEighths_ = 8;
    bool paused_ = false;
    std::uint16_t soundingHz_ = 0;
};

}  // namespace platform::replay
