// SPDX-License-Identifier: GPL-2.0-or-later
// The seam: the one interface between the game and the hosts.
//
// The PC as the programs see it: text screen and console, keyboard, speaker,
// clock and random generator. Four machines implement it: the terminal
// (TerminalMachine), the window (window::WindowMachine, SDL2), the web page
// (BrowserMachine, Emscripten) and the headless host on a virtual clock
// (HeadlessMachine). All four share the PC's behaviour in pc_core::PcCore
// and add only their host side. Two more stand in front of
// one of those and draw on its screen: replay::RecordingMachine notes the
// game's inputs, replay::ReplayMachine gives them back.
#pragma once

#include <cstdint>

#include "platform/seam/pc_text.hpp"
#include "platform/seam/text_console.hpp"
#include "platform/seam/text_screen.hpp"

namespace platform {

struct TimeOfDay {
    std::uint16_t Hour = 0;
    std::uint16_t Minute = 0;
    std::uint16_t Second = 0;
    std::uint16_t Hundredths = 0;
};

// Hundredths of a second since midnight.
constexpr std::int32_t HundredthsOfDay(const TimeOfDay& t) {
    return ((static_cast<std::int32_t>(t.Hour) * 60 + t.Minute) * 60 + t.Second) * 100 + t.Hundredths;
}

// What a front end shows while it is too small for the 80 x 25 screen, in
// the program's words and PC text: "<Request> (<SizeNow> 60 x 20)."
struct EnlargeRequest {
    PcText Request;
    PcText SizeNow;
};
// Asked each time the request is drawn, so it follows a change of language.
using EnlargeRequestSource = EnlargeRequest (*)(const void* context);

// The speaker: a square wave of a given frequency, or silence.
class Speaker {
public:
    virtual ~Speaker() = default;
    virtual void Sound(std::uint16_t hz) = 0;
    virtual void NoSound() = 0;
};

class SilentSpeaker final : public Speaker {
public:
    void Sound(std::uint16_t) override {}
    void NoSound() override {}
};

// A uniform generator; Next(n) gives 0 to n - 1 (0 when n <= 0).
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void Seed(std::uint64_t seed);
    virtual int Next(int n);

private:
    std::uint64_t state_ = 0x2545F4914F6CDD1DULL;
};

// Which keys the screen on show reads, for a front end that offers keys of
// its own (the page's on-screen keys). Replay: a recorded game watched,
// which reads the viewer's keys whatever the recorded screen read.
enum class ScreenKind : std::uint8_t { Title, Menu, Info, LevelChoice, Play, NameEntry, AnyKey, ResetMenu, Replay };

class Machine {
public:
    Machine() = default;
    // A machine in front of `behind`: the same screen, console and random
    // generator, so what the game draws shows on `behind`.
    explicit Machine(Machine* behind) : owner_(behind->owner_) {}
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;
    virtual ~Machine() = default;

    TextScreen& Screen() { return owner_->screen_; }
    const TextScreen& Screen() const { return owner_->screen_; }
    TextConsole& Console() { return owner_->console_; }

    // Keyboard: one code per call; keys without a character give 0 and then
    // their PC scan code.
    virtual bool KeyPressed() = 0;
    virtual std::uint8_t ReadKey() = 0;

    // Speaker.
    virtual void Sound(std::uint16_t hz) = 0;
    virtual void NoSound() = 0;

    // Clock: time of day, and a delay of whole milliseconds.
    virtual TimeOfDay GetTime() = 0;
    virtual void Delay(std::uint16_t ms) = 0;
    // A delay of `ms` that ends once a key is waiting, but never before its
    // first millisecond: `ms` delays of 1 ms with a look at the keyboard
    // after each, slept in one.
    virtual void DelayOrKey(std::uint16_t ms);
    // A hint from a loop that watches the clock: nothing is due until `ms` ms
    // after the start of the hundredth the last GetTime showed, so the machine
    // may sleep until then (returning early when a key is waiting and
    // `endOnKey` is set). Counting from that hundredth lets a wait sleep to
    // the very reading that ends it. Doing nothing is always correct.
    virtual void Idle(std::uint32_t /*ms*/, bool /*endOnKey*/) {}

    // The words of the request to enlarge a too small front end; without
    // them a front end asks in English.
    virtual void SetEnlargeRequest(EnlargeRequestSource /*source*/, const void* /*context*/) {}

    // A screen that reads `screen`'s keys is on show, in `language`.
    virtual void Showing(ScreenKind /*screen*/, std::uint8_t /*language*/) {}
    // A watched replay is paused, or goes at speedEighths / 8 of the recorded
    // speed, for a front end that shows the viewer where it stands.
    virtual void ReplayView(bool /*paused*/, int /*speedEighths*/) {}

    // Milliseconds on a clock that only goes forward, for pacing a replay
    // like the game it records. Not for the game: its time is GetTime's.
    virtual std::int64_t ElapsedMs();

    // Random(n) and seeding from the clock.
    void Randomize();
    int Random(int n) { return owner_->random_->Next(n); }
    // Lets a test script the generator; nullptr restores the built-in one.
    void SetRandomSource(RandomSource* source) {
        owner_->random_ = source ? source : &owner_->builtInRandom_;
    }

private:
    Machine* owner_ = this;  // whose screen, console and generator these are
    TextScreen screen_;
    TextConsole console_{screen_};
    RandomSource builtInRandom_;
    RandomSource* random_ = &builtInRandom_;
};

}  // namespace platform
