// The speaker through SDL's audio output: 48 kHz mono 16-bit, rendered in
// SDL's callback from the changes the game timestamps as it makes them.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/audio/event_ring.hpp"
#include "platform/audio/square_synth.hpp"
#include "platform/machine.hpp"

namespace platform::audio {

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
    int AudioThreadId = 0;             // kernel thread id, 0 before the first callback
    int BlockSamples = 0;
};

class SdlSpeaker final : public Speaker {
public:
    // Null when there is no audio output; prints nothing either way.
    static std::unique_ptr<SdlSpeaker> Open();
    ~SdlSpeaker() override;
    SdlSpeaker(const SdlSpeaker&) = delete;
    SdlSpeaker& operator=(const SdlSpeaker&) = delete;

    void Sound(std::uint16_t hz) override;
    void NoSound() override;

    AudioStats Stats() const;

private:
    SdlSpeaker();
    static void Callback(void* self, std::uint8_t* stream, int bytes);
    void Fill(std::int16_t* out, std::size_t count);
    void TakeChanges(std::int64_t blockStart, std::uint64_t nowMicros);
    std::uint64_t NowMicros() const;

    std::uint32_t device_ = 0;
    int blockSamples_ = 512;
    const std::chrono::steady_clock::time_point epoch_;
    EventRing ring_;

    // Audio thread only.
    SquareSynth synth_;
    bool anchored_ = false;
    std::int64_t offset_ = 0;  // sample = micros * rate / 1e6 + offset_
    std::uint64_t held_ = 0;

    std::atomic<std::uint64_t> callbacks_{0}, samples_{0}, late_{0}, cpuNs_{0};
    std::atomic<std::uint64_t> latencyCount_{0};
    std::atomic<std::int64_t> latencySum_{0}, latencyMax_{0}, latencyMin_{0};
    std::atomic<int> threadId_{0};
};

}  // namespace platform::audio
