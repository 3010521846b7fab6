#include "platform/audio/audio_speaker.hpp"

namespace platform {

// Stand-in until real sound lands.
std::unique_ptr<Speaker> OpenAudioSpeaker() { return std::make_unique<SilentSpeaker>(); }

}  // namespace platform
