#include "platform/audio/audio_speaker.hpp"

#include <atomic>
#include <csignal>
#include <thread>

#include "platform/audio/sdl_speaker.hpp"

namespace platform {

namespace {

// Opening the audio output can take a tenth of a second (longer when there is
// no device and the library gives up), so it happens beside the game's start
// instead of before its first frame. Tones asked for before it is open are
// not heard; the first screens have none.
class BackgroundSpeaker final : public Speaker {
public:
    BackgroundSpeaker()
        : opener_([this] {
              owned_ = audio::SdlSpeaker::Open();
              ready_.store(owned_.get(), std::memory_order_release);
          }) {}
    ~BackgroundSpeaker() override {
        opener_.join();
        if (owned_) owned_->NoSound();
    }
    BackgroundSpeaker(const BackgroundSpeaker&) = delete;
    BackgroundSpeaker& operator=(const BackgroundSpeaker&) = delete;

    void Sound(std::uint16_t hz) override {
        if (auto* speaker = ready_.load(std::memory_order_acquire)) speaker->Sound(hz);
    }
    void NoSound() override {
        if (auto* speaker = ready_.load(std::memory_order_acquire)) speaker->NoSound();
    }

private:
    std::unique_ptr<audio::SdlSpeaker> owned_;
    std::atomic<audio::SdlSpeaker*> ready_{nullptr};
    std::thread opener_;  // last: starts once the members above exist
};

}  // namespace

std::unique_ptr<Speaker> OpenAudioSpeaker() {
    // Under a file-size limit the audio client's shared-memory set-up raises
    // SIGXFSZ; that must cost the sound, not the program.
    std::signal(SIGXFSZ, SIG_IGN);
    return std::make_unique<BackgroundSpeaker>();
}

}  // namespace platform
