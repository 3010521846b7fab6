// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "console/timing.hpp"
#include "support/scripted_pc.hpp"
#include "platform/pc_core_double.hpp"

namespace {

using testing_support::ScriptedPc;

// Where in the day's hundredths the clock stands: the hundredth of the
// reading that ended a wait.
double HundredthMs(const ScriptedPc& pc) { return std::floor(pc.NowMs() / 10) * 10; }

struct Timing : ::testing::Test {
    ScriptedPc pc;
    console::ToolkitState state;
    console::Io io{pc, state};
};

// Short waits: one calibrated delay, no clock reading.
struct ShortWaitCase {
    std::int16_t ms;
    std::int16_t calibration;
    double expectedMs;
};

TEST_F(Timing, ShortWaitIsOneCalibratedDelayRoundedHalfAwayFromZero) {
    const ShortWaitCase cases[] = {
        {0, 0, 0},    {1, 0, 1},   {74, 0, 74},  {50, 3, 65},  {5, 1, 6},  // 0.5 rounds up
        {15, 1, 17},  {15, 3, 20}, {25, 2, 30},  {1, 4, 1},    {74, 10, 148},
    };
    for (const auto& c : cases) {
        ScriptedPc machine;
        console::ToolkitState st;
        st.DelayCalibration = c.calibration;
        st.PauseDetected = 0;
        console::Io local(machine, st);
        console::TimedWait(local, c.ms);
        EXPECT_DOUBLE_EQ(machine.NowMs(), c.expectedMs) << c.ms << " ms, calibration " << c.calibration;
        EXPECT_EQ(machine.Readings(), 0u) << c.ms;
        EXPECT_LE(machine.DelayCalls(), 1u) << c.ms;
        EXPECT_EQ(st.PauseDetected, 0) << c.ms;
    }
}

// Long waits end at the first reading with 10 x E >= a - 24 (TimedWait) or
// > a - 24 (TimedWaitOrKey); the calibration plays no part. The clock starts
// on a whole hundredth, so the ending reading's hundredth is exact.
struct LongEndCase {
    std::int16_t ms;
    bool orKey;
    double endMs;
};

TEST_F(Timing, LongWaitEndsAtFirstReadingPastItsBound) {
    const LongEndCase cases[] = {
        {75, false, 60},     // 10 x 6 >= 51
        {75, true, 60},      // 60 > 51 too
        {94, false, 70},     // equality ends TimedWait ...
        {94, true, 80},      // ... but not TimedWaitOrKey
        {1000, false, 980},  //
        {1004, false, 980},  //
        {1004, true, 990},
    };
    for (const auto& c : cases) {
        ScriptedPc machine;
        console::ToolkitState st;
        st.DelayCalibration = 7;
        console::Io local(machine, st);
        if (c.orKey)
            console::TimedWaitOrKey(local, c.ms);
        else
            console::TimedWait(local, c.ms);
        EXPECT_DOUBLE_EQ(HundredthMs(machine), c.endMs) << c.ms << (c.orKey ? " or key" : "");
        EXPECT_EQ(machine.DelayCalls(), 0u) << c.ms;
        EXPECT_EQ(st.PauseDetected, 0) << c.ms;
    }
}

// A hold makes the ending reading show more time gone than asked; a pause is
// reported only above a + 76 ms.
struct PauseCase {
    double holdMs;
    bool orKey;
    std::uint8_t expectedPause;
};

TEST_F(Timing, PauseIsReportedOnlyAboveHundredMsPastTheEnd) {
    const PauseCase cases[] = {
        {580, false, 1},   // ending reading 1.08 s
        {570, false, 0},   // 1.07 s: 1070 is not above 1076
        {580, true, 1},    //
        {570, true, 0},    //
        {2000, false, 1},  // held two seconds
        {2000, true, 1},
    };
    for (const auto& c : cases) {
        ScriptedPc machine;
        console::ToolkitState st;
        console::Io local(machine, st);
        machine.HoldAt(500, c.holdMs);
        if (c.orKey)
            console::TimedWaitOrKey(local, 1000);
        else
            console::TimedWait(local, 1000);
        EXPECT_EQ(st.PauseDetected, c.expectedPause) << "hold " << c.holdMs;
        // The wait ends at the first reading after the hold.
        EXPECT_DOUBLE_EQ(HundredthMs(machine), 500 + c.holdMs) << "hold " << c.holdMs;
    }
}

TEST_F(Timing, PauseFlagIsNeverClearedByAWait) {
    state.PauseDetected = 1;
    console::TimedWait(io, 1000);
    console::TimedWaitOrKey(io, 200);
    console::TimedWait(io, 20);
    EXPECT_EQ(state.PauseDetected, 1);
}

TEST_F(Timing, WaitAcrossAnHourCountsSixtyMoreMinutes) {
    // 10:59:59.95 to 11:00:00.60 is 65 hundredths; so is 23:59:59.95 to
    // 00:00:00.60 (midnight is an hour like any other).
    for (int hour : {10, 23}) {
        ScriptedPc machine;
        console::ToolkitState st;
        console::Io local(machine, st);
        machine.SetTimeOfDay(hour, 59, 59, 95);
        console::TimedWait(local, 674);  // ends at 10 x E >= 650
        EXPECT_DOUBLE_EQ(HundredthMs(machine), 650) << hour;
        EXPECT_EQ(st.PauseDetected, 0) << hour;
    }
}

TEST_F(Timing, ClockSetBackEndsALongWaitAtItsFirstReadingWithoutPause) {
    // Within the hour: a set-back to another hour counts as 60 minutes on.
    // The set-back comes during the wait's sleep; the reading after it ends it.
    pc.SetTimeOfDay(12, 30, 0, 0);
    pc.SetTimeOfDayAt(200, 12, 10, 0, 0);
    console::TimedWait(io, 1000);
    EXPECT_DOUBLE_EQ(HundredthMs(pc), 980);
    EXPECT_EQ(state.PauseDetected, 0);

    // Set back after a hold: the wait ends on the negative time, no pause.
    ScriptedPc held;
    console::ToolkitState st;
    console::Io local(held, st);
    held.SetTimeOfDay(12, 30, 0, 0);
    held.HoldAt(100, 3000);
    held.SetTimeOfDayAt(3100, 12, 0, 0, 0);
    console::TimedWaitOrKey(local, 1000);
    EXPECT_DOUBLE_EQ(HundredthMs(held), 3100);
    EXPECT_EQ(st.PauseDetected, 0);
}

TEST_F(Timing, TimedWaitIgnoresKeys) {
    pc.PushText("a");
    console::TimedWait(io, 100);
    EXPECT_DOUBLE_EQ(HundredthMs(pc), 80);
    console::TimedWait(io, 30);
    EXPECT_EQ(pc.DelayCalls(), 1u);
    EXPECT_EQ(pc.KeysLeft(), 1u);
}

TEST_F(Timing, LongWaitOrKeyReturnsOnAWaitingKeyWithoutReadingIt) {
    pc.PushText("a");
    console::TimedWaitOrKey(io, 500);
    EXPECT_EQ(pc.Readings(), 2u);  // the start, then the one that saw the key
    EXPECT_EQ(pc.KeysLeft(), 1u);
    EXPECT_EQ(state.PauseDetected, 0);

    // A key that comes during the wait ends it at the next reading.
    ScriptedPc later;
    console::ToolkitState st;
    console::Io local(later, st);
    later.PushKeysAt(300, {'b'});
    console::TimedWaitOrKey(local, 1000);
    EXPECT_DOUBLE_EQ(HundredthMs(later), 300);
    EXPECT_EQ(later.KeysLeft(), 1u);
}

TEST_F(Timing, KeyEndingALongWaitAfterAHoldStillReportsThePause) {
    pc.HoldAt(100, 2000);
    pc.PushKeysAt(1500, {'a'});
    console::TimedWaitOrKey(io, 1000);
    EXPECT_DOUBLE_EQ(HundredthMs(pc), 2100);
    EXPECT_EQ(state.PauseDetected, 1);
}

// Calibrated-plus-one delays of 1 ms, each followed by a look at the keys,
// slept by the machine as one delay that a key ends.
TEST_F(Timing, ShortWaitOrKeyIsOneSleepOfCalibratedPlusOneMs) {
    struct Case {
        std::int16_t ms, calibration;
        double lastsMs;
    };
    const Case cases[] = {{30, 0, 31}, {0, 0, 1}, {74, 0, 75}, {30, 3, 40}, {5, 1, 7}, {20, -20, 1}};
    for (const auto& c : cases) {
        ScriptedPc machine;
        console::ToolkitState st;
        st.DelayCalibration = c.calibration;
        console::Io local(machine, st);
        console::TimedWaitOrKey(local, c.ms);
        EXPECT_EQ(machine.DelayCalls(), 1u) << c.ms << "/" << c.calibration;
        EXPECT_DOUBLE_EQ(machine.NowMs(), c.lastsMs) << c.ms << "/" << c.calibration;
        EXPECT_EQ(machine.Readings(), 0u);
    }

    pc.PushText("a");  // already waiting: the first millisecond still passes
    console::TimedWaitOrKey(io, 30);
    EXPECT_DOUBLE_EQ(pc.NowMs(), 1);
    EXPECT_EQ(pc.KeysLeft(), 1u);

    ScriptedPc later;
    console::ToolkitState st;
    console::Io local(later, st);
    later.PushKeysAt(9.5, {'a'});  // the sleep ends when it comes
    console::TimedWaitOrKey(local, 50);
    EXPECT_DOUBLE_EQ(later.NowMs(), 9.5);
    EXPECT_EQ(later.KeysLeft(), 1u);
}

// On the shared core a short wait is one sleep of the host, whatever its length.
TEST(TimingOnTheCore, AShortWaitOrKeyIsOneSleepAndALongWaitSleepsToItsEnd) {
    testing_pc::CoreDouble pc;
    console::ToolkitState st;
    console::Io io(pc, st);
    console::TimedWaitOrKey(io, 30);
    EXPECT_EQ(pc.Waits().size(), 1u);
    EXPECT_DOUBLE_EQ(pc.NowMs(), 31);

    pc.ClearWaits();
    console::TimedWait(io, 500);
    EXPECT_LE(pc.Waits().size(), 2u);
    EXPECT_NEAR(pc.NowMs(), 31 + 480, 11);
}

// A clock set during a long wait: the wait is not stretched, set back it
// ends at the first reading after its sleep; set forward too, and the jump
// reads as a held machine.
TEST(TimingOnTheCore, AClockSetDuringALongWaitNeverStallsIt) {
    struct Case {
        const char* name;
        double setToMs;
        std::uint8_t pause;
    };
    constexpr double HalfPastNoon = 12.5 * 3600 * 1000;
    const Case cases[] = {{"back 60 s", HalfPastNoon - 60'000, 0}, {"forward 3600 s", HalfPastNoon + 3'600'000, 1}};
    for (const Case& c : cases) {
        testing_pc::CoreDouble pc;
        console::ToolkitState st;
        console::Io io(pc, st);
        pc.DayAt(0, HalfPastNoon);
        pc.DayAt(300, c.setToMs + 300);
        console::TimedWait(io, 1000);
        EXPECT_LE(pc.NowMs(), 1000) << c.name;
        EXPECT_EQ(st.PauseDetected, c.pause) << c.name;
        // The next wait counts from the new time and lasts its length.
        const double start = pc.NowMs();
        console::TimedWait(io, 1000);
        EXPECT_NEAR(pc.NowMs() - start, 980, 11) << c.name;
    }
}

TEST_F(Timing, ToneSoundsOnlyWhenSoundIsOneAndNeverStops) {
    for (int sound : {0, 2, 255}) {
        ScriptedPc machine;
        console::ToolkitState st;
        st.SoundOn = static_cast<std::uint8_t>(sound);
        console::Io local(machine, st);
        console::Tone(local, 440);
        EXPECT_TRUE(machine.Tones().empty()) << sound;
    }
    state.SoundOn = 1;
    console::Tone(io, 440);
    console::TimedWait(io, 20);
    ASSERT_EQ(pc.Tones().size(), 1u);
    EXPECT_EQ(pc.Tones()[0].Hz, 440);
    EXPECT_EQ(pc.SoundingHz(), 440);
}

TEST_F(Timing, CalibrationIsZeroOnAnAccurateDelay) {
    state.DelayCalibration = 5;
    console::CalibrateDelay(io, state.DelayCalibration);
    EXPECT_EQ(state.DelayCalibration, 0);
    EXPECT_EQ(pc.DelayCalls(), 5u);  // one pass of five waits
}

TEST_F(Timing, CalibrationStretchesAFastDelayUntilFiveWaitsLastSixteenHundredths) {
    // At half speed a pass lasts (250 + 25c) / 2 ms: c = 3 is the first to
    // reach 160 ms. The value under test need not be the state's own field.
    pc.SetDelayScale(0.5);
    std::int16_t calibration = -20;
    console::CalibrateDelay(io, calibration);
    EXPECT_EQ(calibration, 3);
    EXPECT_EQ(pc.DelayCalls(), 20u);
    EXPECT_EQ(state.DelayCalibration, 0);

    // Afterwards the short waits are stretched by it.
    state.DelayCalibration = calibration;
    const double before = pc.NowMs();
    console::TimedWait(io, 50);
    EXPECT_DOUBLE_EQ(pc.NowMs() - before, 65 * 0.5);
}

TEST_F(Timing, CalibrationEndsOnAClockSetBackAndIsNeverNegative) {
    pc.SetDelayScale(0.1);
    pc.SetTimeOfDay(12, 30, 0, 0);
    pc.SetTimeOfDayAt(20, 12, 0, 0, 0);
    std::int16_t calibration = 9;
    console::CalibrateDelay(io, calibration);
    EXPECT_EQ(calibration, 0);

    ScriptedPc later;
    console::ToolkitState st;
    console::Io local(later, st);
    later.SetDelayScale(0.1);
    later.SetTimeOfDay(12, 30, 0, 0);
    later.SetTimeOfDayAt(150, 12, 0, 0, 0);  // during the fifth pass (116 to 151 ms)
    console::CalibrateDelay(local, st.DelayCalibration);
    EXPECT_EQ(st.DelayCalibration, 4);
}

}  // namespace

namespace {

// A long wait tells the machine how long nothing is due, counted from the
// hundredth of its last reading, so a real machine sleeps to the very reading
// that ends it; short waits never do.
TEST_F(Timing, LongWaitHintsCountToTheHundredthThatEndsIt) {
    console::TimedWait(io, 1000);
    ASSERT_FALSE(pc.Idles().empty());
    EXPECT_EQ(pc.Idles().front().Ms, 980u);  // 98 hundredths: 980 >= 976
    EXPECT_FALSE(pc.Idles().front().EndOnKey);
    for (const auto& hint : pc.Idles()) EXPECT_LE(hint.Ms, 980u);

    ScriptedPc other;
    console::ToolkitState st;
    console::Io local(other, st);
    console::TimedWaitOrKey(local, 500);
    ASSERT_FALSE(other.Idles().empty());
    EXPECT_EQ(other.Idles().front().Ms, 480u);  // strict: 480 > 476
    EXPECT_TRUE(other.Idles().front().EndOnKey);

    ScriptedPc shortWait;
    console::Io shortIo(shortWait, st);
    console::TimedWait(shortIo, 74);
    console::TimedWaitOrKey(shortIo, 30);
    EXPECT_TRUE(shortWait.Idles().empty());
}

// The sleep plan: one sleep per wait, wherever in its hundredth the wait
// starts, and a key or a hold cuts it. The sleep ends a little past the
// hint (0.2 ms), and the reading after it moves the clock on 0.5 ms.
TEST_F(Timing, LongWaitSleepsOnceToItsEnd) {
    struct Case {
        const char* what;
        std::int16_t ms;
        bool orKey;
        int startHundredthsTimesTen;  // where in a hundredth the wait starts, in 0.1 ms
        double keyAtMs, holdAtMs;     // < 0: none
        std::uint32_t idleMs;
        double endMs;
        std::uint8_t pause;
    };
    const Case cases[] = {
        {"blink half", 76, true, 0, -1, -1, 60, 60.7, 0},
        {"blink half, late in its hundredth", 76, true, 90, -1, -1, 60, 60.7, 0},
        {"fall step", 500, false, 30, -1, -1, 480, 480.7, 0},
        {"strict bound on a whole hundredth", 94, true, 0, -1, -1, 80, 80.7, 0},
        {"key during the wait", 500, true, 0, 200, -1, 480, 200.5, 0},
        {"key ignored by TimedWait", 500, false, 0, 200, -1, 480, 480.7, 0},
        // The hold outlasts the sleep: the reading after it ends the wait.
        {"held during the sleep", 1000, false, 0, -1, 300, 980, 2300.5, 1},
    };
    for (const auto& c : cases) {
        ScriptedPc machine;
        console::ToolkitState st;
        console::Io local(machine, st);
        // The clock's hundredth starts c.start tenths of a ms before the wait.
        machine.SetTimeOfDay(12, 0, 0, 0);
        machine.AdvanceMs(c.startHundredthsTimesTen / 10.0);
        const double start = machine.NowMs();
        if (c.keyAtMs >= 0) machine.PushKeysAt(start + c.keyAtMs, {'a'});
        if (c.holdAtMs >= 0) machine.HoldAt(start + c.holdAtMs, 2000);
        if (c.orKey)
            console::TimedWaitOrKey(local, c.ms);
        else
            console::TimedWait(local, c.ms);
        ASSERT_EQ(machine.Idles().size(), 1u) << c.what;
        // The hint counts from the hundredth's start, so from the wait's
        // start the sleep is that much shorter.
        EXPECT_EQ(machine.Idles()[0].Ms, c.idleMs) << c.what;
        EXPECT_EQ(machine.Readings(), 2u) << c.what;
        const double tickStart = start - c.startHundredthsTimesTen / 10.0;
        EXPECT_DOUBLE_EQ(machine.NowMs() - tickStart, c.endMs) << c.what;
        EXPECT_EQ(st.PauseDetected, c.pause) << c.what;
    }
}

}  // namespace
