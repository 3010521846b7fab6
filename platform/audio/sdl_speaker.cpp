// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/audio/sdl_speaker.hpp"

#include <SDL.h>

#include <system_error>
#include <thread>

#include "platform/files/error_output.hpp"

namespace platform::audio {

namespace {

void DiscardLog(void*, int, SDL_LogPriority, const char*) {}

}  // namespace

int SdlDevice::Start(Fill fill, void* context) {
    fill_ = fill;
    context_ = context;
    SDL_AudioSpec want{};
    want.freq = SampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = SdlBlockSamples;
    want.callback = &SdlDevice::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    QuietStderr quiet;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) return 0;
    SDL_PauseAudioDevice(device_, 0);
    return have.samples > 0 ? have.samples : want.samples;
}

void SdlDevice::Stop() {
    if (device_ == 0) return;
    QuietStderr quiet;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
}

void SdlDevice::Callback(void* self, std::uint8_t* stream, int bytes) {
    auto* device = static_cast<SdlDevice*>(self);
    device->fill_(device->context_, reinterpret_cast<std::int16_t*>(stream),
                  static_cast<std::size_t>(bytes) / sizeof(std::int16_t));
}

std::unique_ptr<SdlSpeaker> SdlSpeaker::Open() {
    SDL_LogSetOutputFunction(&DiscardLog, nullptr);
    // The terminal front end handles the signals itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    std::unique_ptr<SdlSpeaker> speaker(new SdlSpeaker());
    {
        QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    }
    speaker->output_ = std::make_unique<AudioOutput>(speaker->device_, true);
    if (!speaker->output_->Start()) {
        speaker.reset();
        // Shutting the subsystem down waits for its device-watching thread,
        // up to a tenth of a second: let that happen beside the game's start.
        try {
            std::thread([] { SDL_QuitSubSystem(SDL_INIT_AUDIO); }).detach();
        } catch (const std::system_error&) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);  // no room for a thread (ulimit -v)
        }
        return nullptr;
    }
    speaker->subsystemUp_ = true;
    return speaker;
}

SdlSpeaker::~SdlSpeaker() {
    output_.reset();  // stops the device while the subsystem is still there
    if (!subsystemUp_) return;
    QuietStderr quiet;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace platform::audio
