// SPDX-License-Identifier: GPL-2.0-or-later
// The audio: the speaker on the computer's sound output.
//
// The speaker through an audio device that asks for samples from a thread of
// its own. While the speaker is silent nothing wakes up to render silence:
// where the device lets its thread wait inside the fill, it waits there for
// the next tone (and the device is stopped after a longer silence); else the
// device is stopped, and a tone starts it again.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/audio/event_ring.hpp"
#include "platform/audio/square_synth.hpp"
#include "platform/seam/machine.hpp"

namespace platform::audio {

// An output that, while started, calls `fill` for blocks of samples.
class AudioDevice {
public:
    using Fill = void (*)(void* context, std::int16_t* out, std::size_t count);
    virtual ~AudioDevice() = default;
    // Starts calling `fill`; the block size in samples, or 0 when it cannot.
    virtual int Start(Fill fill, void* context) = 0;
    // No `fill` runs once this returns.
    virtual void Stop() = 0;
    // Whether `fill` may keep the device's thread waiting: its output then
    // runs dry, which in silence is what it would have played anyway.
    virtual bool MayWaitInFill() const { return false; }
};

struct AudioStats {
    std::uint64_t Callbacks = 0;
    std::uint64_t Samples = 0;
    std::uint64_t LateChanges = 0;     // played at the first free sample instead of their own
    std::uint64_t DroppedChanges = 0;  // replaced while the ring was full
    std::uint64_t CallbackCpuNs = 0;   // thread CPU spent inside the callback
    std::uint64_t LatencyCount = 0;    // changes rendered so far
    std::int64_t LatencySumNs = 0;     // from Sound()/NoSound() to the change's sample,
    std::int64_t LatencyMaxNs = 0;     // taking the block to start playing when the
    std::int64_t LatencyMinNs = 0;     // callback runs
    std::uint64_t Sleeps = 0;          // times the device was stopped for silence
    std::uint64_t Wakes = 0;           // ... and started again for a tone
    std::uint64_t Parks = 0;           // times the fill waited in silence for a tone
    int AudioThreadId = 0;             // kernel thread id of the last callback, 0 before
    int BlockSamples = 0;
};

enum class AudioState : std::uint8_t {
    Open,      // started, silent
    Sounding,  // started, a tone plays or is planned
    Parked,    // started, its thread waiting in the fill for a tone
    Asleep,    // stopped
    Waking,    // stopped, a tone waits for the start
};

class AudioOutput : public Speaker {
public:
    // After this much silence the device is stopped.
    static constexpr std::int64_t SleepAfterSamples = SampleRate / 2;
    // A device that waits in the fill does so once the tone's end is
    // rendered, and is stopped after this much waiting: a level's tunes come
    // every second or so, and a start costs more wake-ups than the wait.
    static constexpr std::chrono::milliseconds StopAfterParked{3000};

    // With `ownThread` a thread of the speaker's own stops and starts the
    // device; without, the owner calls Service() (tests do).
    AudioOutput(AudioDevice& device, bool ownThread, std::chrono::milliseconds stopAfterParked = StopAfterParked);
    ~AudioOutput() override;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Starts the device; false when it cannot start.
    bool Start();

    void Sound(std::uint16_t hz) override;
    void NoSound() override;

    // Carries out a stop or start the speaker has asked for.
    void Service();
    AudioState State();
    AudioStats Stats() const;

private:
    static void Callback(void* self, std::int16_t* out, std::size_t count);
    void Fill(std::int16_t* out, std::size_t count);
    void TakeChanges(std::int64_t blockStart, std::uint64_t nowMicros);
    std::uint64_t NowMicros() const;
    void RequestWake();
    // With the device stopped: drops the changes that only turn the speaker
    // off; true when a tone is left to play.
    bool DropSilentChanges();
    void ServiceLocked(std::unique_lock<std::mutex>& lock);
    void Run();
    // The fill's wait for a tone, when all is quiet.
    bool Quiet();
    void Park();

    AudioDevice& device_;
    const std::chrono::steady_clock::time_point epoch_;
    EventRing ring_;

    // Under mutex_ (the thread that stops and starts the device).
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable unpark_;
    bool toneCame_ = false;  // a tone for the parked fill
    bool running_ = false;
    bool sleepRequested_ = false;
    bool wakeRequested_ = false;
    bool broken_ = false;  // the device would not start again: silence from now on
    bool shutdown_ = false;
    // Set under mutex_; read without it by the game thread.
    std::atomic<bool> asleep_{false};
    std::atomic<bool> parked_{false};
    std::thread thread_;

    // The audio thread only (or the servicing thread while the device is
    // stopped).
    SquareSynth synth_;
    const bool mayPark_;
    const std::chrono::milliseconds stopAfterParked_;
    int blockSamples_ = 512;
    bool anchored_ = false;
    bool sleepAsked_ = false;
    std::int64_t runStart_ = 0;  // first sample of this start
    std::int64_t offset_ = 0;    // sample = micros * rate / 1e6 + offset_
    std::uint64_t held_ = 0;
    std::atomic<bool> sounding_{false};

    std::atomic<std::uint64_t> callbacks_{0}, samples_{0}, late_{0}, cpuNs_{0}, sleeps_{0}, wakes_{0}, parks_{0};
    std::atomic<std::uint64_t> latencyCount_{0};
    std::atomic<std::int64_t> latencySum_{0}, latencyMax_{0}, latencyMin_{0};
    std::atomic<int> threadId_{0};
    std::atomic<int> blockSeen_{512};
};

}  // namespace platform::audio
