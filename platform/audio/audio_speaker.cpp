// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/audio/audio_speaker.hpp"

#include <csignal>
#include <new>
#include <system_error>

#include "platform/audio/sdl_speaker.hpp"

namespace platform {

std::unique_ptr<Speaker> OpenAudioSpeaker() {
    // Under a file-size limit the audio client's shared-memory set-up raises
    // SIGXFSZ; that must cost the sound, not the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // Likewise a memory limit (ulimit -v) that leaves no room for the audio
    // thread.
    try {
        if (auto speaker = audio::SdlSpeaker::Open()) return speaker;
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    return std::make_unique<SilentSpeaker>();
}

}  // namespace platform
