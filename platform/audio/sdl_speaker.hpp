// SPDX-License-Identifier: GPL-2.0-or-later
// The audio: the speaker on the computer's sound output.
//
// The speaker through SDL's audio output: 48 kHz mono 16-bit, rendered in
// SDL's callback from the changes the game timestamps as it makes them. The
// device is closed while the speaker is silent and opened again for a tone.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/audio/audio_output.hpp"

namespace platform::audio {

// Samples SDL asks for at a time (42.7 ms): its thread wakes once a block
// while a tone plays, and a change sounds a block after it is made, well
// within what the ear takes for the same moment as the picture.
inline constexpr int SdlBlockSamples = 2048;

// SDL's default output device; opened on Start, closed on Stop.
class SdlDevice final : public AudioDevice {
public:
    int Start(Fill fill, void* context) override;
    void Stop() override;
    bool MayWaitInFill() const override { return true; }

private:
    static void Callback(void* self, std::uint8_t* stream, int bytes);
    std::uint32_t device_ = 0;
    Fill fill_ = nullptr;
    void* context_ = nullptr;
};

class SdlSpeaker final : public Speaker {
public:
    // Null when there is no audio output; prints nothing either way.
    static std::unique_ptr<SdlSpeaker> Open();
    ~SdlSpeaker() override;
    SdlSpeaker(const SdlSpeaker&) = delete;
    SdlSpeaker& operator=(const SdlSpeaker&) = delete;

    void Sound(std::uint16_t hz) override { output_->Sound(hz); }
    void NoSound() override { output_->NoSound(); }

    AudioStats Stats() const { return output_->Stats(); }
    AudioState State() { return output_->State(); }

private:
    SdlSpeaker() = default;
    SdlDevice device_;
    std::unique_ptr<AudioOutput> output_;
    bool subsystemUp_ = false;
};

}  // namespace platform::audio
