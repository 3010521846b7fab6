// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/audio/audio_output.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using platform::audio::AudioDevice;
using platform::audio::AudioOutput;
using platform::audio::AudioState;

// A device driven by the test: each Pull is one callback.
class FakeDevice final : public AudioDevice {
public:
    int Start(Fill fill, void* context) override {
        ++starts;
        if (refuse) return 0;
        fill_ = fill;
        context_ = context;
        return Block;
    }
    void Stop() override {
        pthread_sigmask(SIG_BLOCK, nullptr, &stopperMask);
        fill_ = nullptr;
        ++stops;
    }
    bool MayWaitInFill() const override { return mayWait; }
    bool Started() const { return fill_ != nullptr; }
    // Blocks of samples as the device would ask for them; false if stopped.
    bool Pull(int blocks, std::vector<std::int16_t>* into = nullptr) {
        std::vector<std::int16_t> block(Block);
        for (int i = 0; i < blocks; ++i) {
            const Fill fill = fill_;
            if (fill == nullptr) return false;
            fill(context_, block.data(), block.size());
            if (into != nullptr) into->insert(into->end(), block.begin(), block.end());
        }
        return true;
    }

    static constexpr int Block = 512;
    int starts = 0;
    std::atomic<int> stops = 0;
    bool refuse = false;
    bool mayWait = false;
    sigset_t stopperMask{};  // the signals blocked in the thread that stopped the device

private:
    std::atomic<Fill> fill_ = nullptr;  // the output's own thread may stop the device
    void* context_ = nullptr;
};

constexpr int BlocksToSleep = static_cast<int>(AudioOutput::SleepAfterSamples / FakeDevice::Block) + 1;

bool Audible(const std::vector<std::int16_t>& samples) {
    return std::any_of(samples.begin(), samples.end(), [](std::int16_t s) { return s != 0; });
}

// Pulls until the output asks to sleep (the last change sounds a block after
// it was made), then lets it.
void SleepNow(AudioOutput& out, FakeDevice& device) {
    ASSERT_TRUE(device.Pull(BlocksToSleep + 1));
    out.Service();
    ASSERT_EQ(out.State(), AudioState::Asleep);
    ASSERT_FALSE(device.Started());
}

TEST(AudioOutput, SleepsAfterSilenceAndWakesForATone) {
    FakeDevice device;
    AudioOutput out(device, false);
    ASSERT_TRUE(out.Start());
    EXPECT_EQ(out.State(), AudioState::Open);

    // Silence shorter than the stretch keeps it open.
    ASSERT_TRUE(device.Pull(BlocksToSleep - 2));
    out.Service();
    EXPECT_EQ(out.State(), AudioState::Open);
    SleepNow(out, device);
    EXPECT_EQ(device.stops, 1);

    // Turning the speaker off while asleep costs nothing: no wake.
    out.NoSound();
    out.Service();
    EXPECT_EQ(out.State(), AudioState::Asleep);
    EXPECT_EQ(device.starts, 1);

    out.Sound(440);
    EXPECT_EQ(out.State(), AudioState::Waking);
    out.Service();
    EXPECT_TRUE(device.Started());
    std::vector<std::int16_t> heard;
    // A change sounds one block after it was made (the lead that lets later
    // changes find their own sample), however long the start took.
    ASSERT_TRUE(device.Pull(2, &heard));
    EXPECT_TRUE(Audible(heard));
    EXPECT_EQ(out.State(), AudioState::Sounding);

    // A sounding speaker never sleeps, however long the tone.
    ASSERT_TRUE(device.Pull(3 * BlocksToSleep));
    out.Service();
    EXPECT_EQ(out.State(), AudioState::Sounding);

    out.NoSound();
    SleepNow(out, device);
    const auto stats = out.Stats();
    EXPECT_EQ(stats.Sleeps, 2u);
    EXPECT_EQ(stats.Wakes, 1u);
    EXPECT_EQ(stats.LateChanges, 0u);
}

TEST(AudioOutput, ToneDuringTheStopIsNotLost) {
    FakeDevice device;
    AudioOutput out(device, false);
    ASSERT_TRUE(out.Start());
    ASSERT_TRUE(device.Pull(BlocksToSleep));  // asks to sleep ...
    out.Sound(600);                           // ... and a tone comes before the stop
    out.Service();
    EXPECT_TRUE(device.Started()) << "stopped, then started again for the tone";
    EXPECT_EQ(device.stops, 1);
    EXPECT_EQ(device.starts, 2);
    std::vector<std::int16_t> heard;
    ASSERT_TRUE(device.Pull(2, &heard));
    EXPECT_TRUE(Audible(heard));
}

TEST(AudioOutput, ChangesAfterAWakeKeepTheirDistances) {
    FakeDevice device;
    AudioOutput out(device, false);
    ASSERT_TRUE(out.Start());
    SleepNow(out, device);
    // A chirp made while the device is still asleep: its second change comes
    // 3 ms after the first, so it must sound 144 samples after it.
    out.Sound(600);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    out.Sound(900);
    out.NoSound();
    out.Service();
    std::vector<std::int16_t> heard;
    ASSERT_TRUE(device.Pull(2, &heard));
    const auto first = std::find_if(heard.begin(), heard.end(), [](std::int16_t s) { return s != 0; });
    ASSERT_NE(first, heard.end());
    auto last = heard.end();
    while (last != first && *(last - 1) == 0) --last;
    // Both tones, back to back, about 2 x 3 ms long in all.
    const auto length = last - first;
    EXPECT_GE(length, 144 + 1);
    EXPECT_EQ(out.Stats().LateChanges, 0u);
}

TEST(AudioOutput, DeviceThatWillNotStartAgainLeavesSilence) {
    FakeDevice device;
    AudioOutput out(device, false);
    ASSERT_TRUE(out.Start());
    SleepNow(out, device);
    device.refuse = true;
    out.Sound(440);
    out.Service();
    EXPECT_EQ(out.State(), AudioState::Asleep);
    // No new attempt for every tone.
    out.Sound(500);
    out.Service();
    EXPECT_EQ(device.starts, 2);
}

// A device whose thread may wait in the fill: silence parks it there, a tone
// (not a turning off) brings it back at once, and a long silence stops it.
TEST(AudioOutput, SilenceParksTheFillUntilATone) {
    FakeDevice device;
    device.mayWait = true;
    AudioOutput out(device, true, std::chrono::milliseconds(300));
    ASSERT_TRUE(out.Start());
    auto waitFor = [&](AudioState state) {
        for (int i = 0; i < 1000 && out.State() != state; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return out.State() == state;
    };
    // Nothing sounds yet: the first fill waits.
    std::thread parked([&] { device.Pull(1); });
    ASSERT_TRUE(waitFor(AudioState::Parked));
    out.NoSound();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(out.State(), AudioState::Parked) << "turning the speaker off wakes nothing";
    out.Sound(440);
    parked.join();
    std::vector<std::int16_t> heard;
    ASSERT_TRUE(device.Pull(2, &heard));
    EXPECT_TRUE(Audible(heard));
    out.NoSound();

    // The off sounds a block later; the next fill waits until the device is
    // stopped.
    std::thread stopped([&] { device.Pull(4); });
    EXPECT_TRUE(waitFor(AudioState::Parked));
    stopped.join();
    EXPECT_TRUE(waitFor(AudioState::Asleep));
    EXPECT_EQ(device.stops, 1);
    EXPECT_EQ(out.Stats().Parks, 2u);
    EXPECT_EQ(out.Stats().LateChanges, 0u);
}

TEST(AudioOutput, EndingWhileParkedDoesNotHang) {
    FakeDevice device;
    device.mayWait = true;
    std::thread pulling;
    {
        AudioOutput out(device, true);
        ASSERT_TRUE(out.Start());
        pulling = std::thread([&] { device.Pull(3); });
        for (int i = 0; i < 400 && out.State() != AudioState::Parked; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(out.State(), AudioState::Parked);
    }
    pulling.join();
}

TEST(AudioOutput, ItsOwnThreadLeavesSignalsFromOutsideToTheMainThread) {
    // A signal handled on the service thread would give the terminal back in
    // the middle of a frame the main thread is writing.
    FakeDevice device;
    AudioOutput out(device, true);
    ASSERT_TRUE(out.Start());
    device.Pull(BlocksToSleep + 1);  // silence: the thread stops the device, perhaps before the last block
    for (int i = 0; i < 200 && device.stops == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(device.stops, 1);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGPIPE}) EXPECT_EQ(sigismember(&device.stopperMask, sig), 1) << sig;
    for (const int sig : {SIGSEGV, SIGABRT}) EXPECT_EQ(sigismember(&device.stopperMask, sig), 0) << sig;
}

}  // namespace
