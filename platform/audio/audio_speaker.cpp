#include "platform/audio/audio_speaker.hpp"

#include <csignal>

#include "platform/audio/sdl_speaker.hpp"

namespace platform {

std::unique_ptr<Speaker> OpenAudioSpeaker() {
    // Under a file-size limit the audio client's shared-memory set-up raises
    // SIGXFSZ; that must cost the sound, not the program.
    std::signal(SIGXFSZ, SIG_IGN);
    if (auto speaker = audio::SdlSpeaker::Open()) return speaker;
    return std::make_unique<SilentSpeaker>();
}

}  // namespace platform
