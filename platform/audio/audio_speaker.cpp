#include "platform/audio/audio_speaker.hpp"

#include "platform/audio/sdl_speaker.hpp"

namespace platform {

std::unique_ptr<Speaker> OpenAudioSpeaker() {
    if (auto speaker = audio::SdlSpeaker::Open()) return speaker;
    return std::make_unique<SilentSpeaker>();
}

}  // namespace platform
