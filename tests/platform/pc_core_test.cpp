// SPDX-License-Identifier: GPL-2.0-or-later
// The PC behaviour every host shares, on a host double with a virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc_core/key_ring.hpp"
#include "platform/pc_core_double.hpp"

namespace {

using platform::KeyEvent;
using platform::pc_core::KeyRing;
using testing_pc::CoreDouble;

constexpr KeyEvent HoldKey{KeyEvent::Hold, 0};

std::string Drain(KeyRing& ring) {
    std::string codes;
    while (ring.HasKey()) codes += static_cast<char>(ring.Take());
    return codes;
}

TEST(KeyRing, KeepsKeysInOrderAndTheNewestWhenFull) {
    KeyRing ring;
    ring.Put({KeyEvent::Extended, 72});
    ring.Put({KeyEvent::Code, 'a'});
    ring.Put({KeyEvent::Interrupt, 0});  // the host's, not a key
    EXPECT_EQ(Drain(ring), std::string("\0Ha", 3));

    for (std::size_t i = 0; i < KeyRing::Capacity + 40; ++i) ring.Put({KeyEvent::Code, 'a'});
    ring.Put({KeyEvent::Code, 'z'});
    EXPECT_EQ(ring.KeysWaiting(), KeyRing::Capacity);
    const std::string codes = Drain(ring);
    EXPECT_EQ(codes, std::string(KeyRing::Capacity - 1, 'a') + "z");
}

TEST(KeyRing, TheKeyThatEndsAHoldIsSwallowed) {
    struct Case {
        const char* name;
        std::vector<KeyEvent> keys;
        std::string codes;
        bool held;
    };
    const Case cases[] = {
        {"a key ends it", {{KeyEvent::Code, 'a'}, HoldKey, {KeyEvent::Code, 'b'}, {KeyEvent::Code, 'c'}}, "ac", false},
        {"an extended key ends it whole", {HoldKey, {KeyEvent::Extended, 59}, {KeyEvent::Code, 'c'}}, "c", false},
        {"a second hold key ends it", {HoldKey, HoldKey, {KeyEvent::Code, 'c'}}, "c", false},
        {"held until a key", {{KeyEvent::Code, 'a'}, HoldKey}, "a", true},
    };
    for (const Case& c : cases) {
        KeyRing ring;
        for (const KeyEvent& key : c.keys) ring.Put(key);
        EXPECT_EQ(ring.Held(), c.held) << c.name;
        EXPECT_EQ(Drain(ring), c.codes) << c.name;
    }
}

// The machine stays in its wait through a hold, and the held time passes
// on the clock as it did on a held PC.
TEST(PcCore, AHoldStopsEveryWaitUntilTheKeyAfterIt) {
    CoreDouble pc;
    pc.KeyAt(5, HoldKey);
    pc.KeyAt(2005, 'x');  // ends the hold, swallowed
    pc.Delay(10);
    EXPECT_DOUBLE_EQ(pc.NowMs(), 2005);
    EXPECT_FALSE(pc.KeyPressed());

    pc.KeyAt(2100, HoldKey);
    pc.KeyAt(3000, 'y');
    pc.KeyAt(3500, 'z');
    EXPECT_EQ(pc.ReadKey(), 'z');
    EXPECT_DOUBLE_EQ(pc.NowMs(), 3500);
}

// Every wait is one sleep of the host to its end, or to the key that ends it.
TEST(PcCore, EachWaitIsOneSleep) {
    struct Case {
        const char* name;
        double keyAtMs;  // negative: none
        void (*wait)(CoreDouble&);
        double endMs;
    };
    const Case cases[] = {
        {"delay", 10, [](CoreDouble& pc) { pc.Delay(30); }, 30},
        {"delay or key, no key", -1, [](CoreDouble& pc) { pc.DelayOrKey(31); }, 31},
        {"delay or key, a key at 10 ms", 10, [](CoreDouble& pc) { pc.DelayOrKey(31); }, 10},
        {"idle to a key", 100, [](CoreDouble& pc) { pc.Idle(500, true); }, 100},
    };
    for (const Case& c : cases) {
        CoreDouble pc;
        if (c.keyAtMs >= 0) pc.KeyAt(c.keyAtMs, 'k');
        c.wait(pc);
        EXPECT_DOUBLE_EQ(pc.NowMs(), c.endMs) << c.name;
        // A key arriving during a plain delay wakes the host once more.
        EXPECT_EQ(pc.Waits().size(), c.keyAtMs >= 0 && c.keyAtMs < c.endMs ? 2u : 1u) << c.name;
    }

    CoreDouble waiting;
    waiting.KeyAt(0, 'k');
    waiting.PassMs(0);
    waiting.KeyPressed();
    waiting.DelayOrKey(31);  // a key already waiting still costs its first millisecond
    EXPECT_DOUBLE_EQ(waiting.NowMs(), 1);
}

// Idle counts from the start of the hundredth the last reading showed, and
// sleeps a hair past it so the next reading is the one the wait looks for.
TEST(PcCore, IdleCountsFromTheLastReadingsHundredth) {
    CoreDouble pc;
    pc.PassMs(3.5);  // 12:00:00.00 and 3.5 ms
    const platform::TimeOfDay start = pc.GetTime();
    EXPECT_EQ(start.Hundredths, 0);
    pc.ClearWaits();
    pc.Idle(500, false);
    ASSERT_EQ(pc.Waits().size(), 1u);
    EXPECT_NEAR(pc.Waits()[0].DeadlineMs, 500.2, 1e-6);
    EXPECT_EQ(pc.GetTime().Hundredths, 50);
    // Without a reading it counts from now.
    CoreDouble fresh;
    fresh.PassMs(3.5);
    fresh.Idle(20, false);
    EXPECT_NEAR(fresh.NowMs(), 23.7, 1e-6);
}

// A loop that reads the clock over and over within one hundredth sleeps to
// the next after three readings, unless a key waits: the wait that reads
// is about to end on it.
TEST(PcCore, ReadingsWithinAHundredthSleepToTheNextOneUnlessAKeyWaits) {
    CoreDouble pc;
    pc.PassMs(1);
    for (int i = 0; i < 3; ++i) pc.GetTime();
    EXPECT_TRUE(pc.Waits().empty());
    const platform::TimeOfDay fourth = pc.GetTime();
    ASSERT_EQ(pc.Waits().size(), 1u);
    EXPECT_DOUBLE_EQ(pc.NowMs(), 10);
    EXPECT_EQ(fourth.Hundredths, 1);

    CoreDouble keyed;
    keyed.KeyAt(0, 'k');
    keyed.PassMs(1);
    EXPECT_TRUE(keyed.KeyPressed());
    keyed.ClearWaits();
    for (int i = 0; i < 10; ++i) keyed.GetTime();
    EXPECT_TRUE(keyed.Waits().empty());
    EXPECT_DOUBLE_EQ(keyed.NowMs(), 1);

    // A key arriving ends the sleep at once.
    CoreDouble woken;
    woken.KeyAt(4, 'k');
    woken.PassMs(1);
    for (int i = 0; i < 4; ++i) woken.GetTime();
    EXPECT_DOUBLE_EQ(woken.NowMs(), 4);
}

// Every deadline is on the monotonic clock: a time of day set back or
// forward during a sleep neither stretches nor cuts it, and the reading
// after it shows the new time.
TEST(PcCore, AClockSetDuringASleepChangesOnlyTheReadings) {
    struct Case {
        const char* name;
        double newDayMs;
    };
    constexpr double Noon = 12.0 * 3600 * 1000;
    const Case cases[] = {{"back 60 s", Noon - 60'000}, {"forward 3600 s", Noon + 3'600'000}};
    for (const Case& c : cases) {
        CoreDouble pc;
        pc.DayAt(200, c.newDayMs + 200);
        pc.GetTime();
        pc.Idle(1000, false);
        EXPECT_NEAR(pc.NowMs(), 1000.2, 1e-6) << c.name;
        const platform::TimeOfDay t = pc.GetTime();
        EXPECT_EQ(platform::HundredthsOfDay(t), static_cast<std::int32_t>((c.newDayMs + 1000) / 10)) << c.name;

        // The pacing sleep within a hundredth, with the clock set back in it.
        CoreDouble paced;
        paced.PassMs(1);
        paced.DayAt(5, Noon - 60'000);
        for (int i = 0; i < 5; ++i) paced.GetTime();
        EXPECT_LE(paced.NowMs(), 20) << c.name;
    }
}

TEST(PcCore, ASleepWakesForTheBlinkEdgeAndShowsItsFrame) {
    CoreDouble pc;
    pc.SetBlinkEvery(16);  // 16 frames of 70 Hz: from 229 ms on
    pc.KeyAt(1000, 'k');
    EXPECT_EQ(pc.ReadKey(), 'k');
    ASSERT_GE(pc.Waits().size(), 2u);
    EXPECT_DOUBLE_EQ(pc.Waits()[0].DeadlineMs, 229);
    EXPECT_DOUBLE_EQ(pc.Waits()[1].DeadlineMs, 458);
    EXPECT_EQ(pc.Waits().size(), 5u);  // four edges, then the key
}

// A host whose timers wake late: back-to-back delays are timed from where
// the last should have ended, and a speaker change after a delay is stamped
// where the delay ended, so Sound, Delay(2), NoSound is a 2 ms blip.
TEST(PcCore, ChainedDelaysAndSpeakerStampsAbsorbLateTimers) {
    CoreDouble pc(20);
    pc.SetLateMs(1);
    pc.Sound(440);
    pc.Delay(2);
    pc.NoSound();
    ASSERT_EQ(pc.Sounds().size(), 2u);
    EXPECT_DOUBLE_EQ(pc.Sounds()[1].AtMs - pc.Sounds()[0].AtMs, 2);
    pc.Delay(2);
    pc.Delay(2);
    EXPECT_DOUBLE_EQ(pc.NowMs(), 7);  // 6 ms of delays, late by one only once

    CoreDouble exact;  // a host with exact timers times each delay from now
    exact.SetLateMs(1);
    for (int i = 0; i < 3; ++i) exact.Delay(2);
    EXPECT_DOUBLE_EQ(exact.NowMs(), 9);
}

}  // namespace
