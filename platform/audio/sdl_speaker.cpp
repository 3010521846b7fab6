#include "platform/audio/sdl_speaker.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace platform::audio {

namespace {

// Audio libraries below SDL may write to stderr, which shares the terminal
// with the game: keep fd 2 on /dev/null while SDL sets up or tears down.
class QuietStderr {
public:
    QuietStderr() {
        saved_ = ::dup(2);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, 2);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        ::dup2(saved_, 2);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

void DiscardLog(void*, int, SDL_LogPriority, const char*) {}

std::uint64_t ThreadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

std::int64_t MicrosToSamples(std::uint64_t micros) {
    return static_cast<std::int64_t>(micros * SampleRate / 1000000u);
}

// After this long without a change the speaker is idle and the time-to-sample
// mapping may follow the device freely; within a tune it stays put, so the
// tune keeps its rhythm.
constexpr std::int64_t IdleSamples = SampleRate / 10;
// A device whose clock runs slow lets the delay grow within a tune; past this
// many blocks more than the usual lead the tune gives up a little rhythm.
constexpr std::int64_t MaxExtraBlocks = 8;

}  // namespace

SdlSpeaker::SdlSpeaker() : epoch_(std::chrono::steady_clock::now()) {}

std::unique_ptr<SdlSpeaker> SdlSpeaker::Open() {
    SDL_LogSetOutputFunction(&DiscardLog, nullptr);
    // The terminal front end handles the signals itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    std::unique_ptr<SdlSpeaker> speaker(new SdlSpeaker());
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    SDL_AudioSpec want{};
    want.freq = SampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &SdlSpeaker::Callback;
    want.userdata = speaker.get();
    SDL_AudioSpec have{};
    speaker->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (speaker->device_ == 0) {
        // Shutting the subsystem down waits for its device-watching thread,
        // up to a tenth of a second: let that happen beside the game's start.
        std::thread([] { SDL_QuitSubSystem(SDL_INIT_AUDIO); }).detach();
        return nullptr;
    }
    speaker->blockSamples_ = have.samples > 0 ? have.samples : 512;
    SDL_PauseAudioDevice(speaker->device_, 0);
    return speaker;
}

SdlSpeaker::~SdlSpeaker() {
    if (device_ == 0) return;
    QuietStderr quiet;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::uint64_t SdlSpeaker::NowMicros() const {
    const auto gone = std::chrono::steady_clock::now() - epoch_;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(gone).count());
}

void SdlSpeaker::Sound(std::uint16_t hz) { ring_.Push(PackChange(NowMicros(), hz)); }
void SdlSpeaker::NoSound() { ring_.Push(PackChange(NowMicros(), 0)); }

void SdlSpeaker::Callback(void* self, std::uint8_t* stream, int bytes) {
    static_cast<SdlSpeaker*>(self)->Fill(reinterpret_cast<std::int16_t*>(stream),
                                         static_cast<std::size_t>(bytes) / sizeof(std::int16_t));
}

void SdlSpeaker::Fill(std::int16_t* out, std::size_t count) {
    const std::uint64_t cpuStart = ThreadCpuNs();
    if (threadId_.load(std::memory_order_relaxed) == 0)
        threadId_.store(static_cast<int>(::syscall(SYS_gettid)), std::memory_order_relaxed);

    const std::uint64_t now = NowMicros();
    const std::int64_t blockStart = synth_.Position();
    const std::int64_t lead = blockSamples_;
    // Where a change made right now should sound: one block ahead of the one
    // being rendered, so changes made between two callbacks still find their
    // own sample unrendered.
    const std::int64_t target = blockStart + lead - MicrosToSamples(now);
    const bool idle = ring_.Front() == 0 && held_ == 0 && synth_.Pending() == 0 &&
                      (synth_.LastPlanned() < 0 || blockStart - synth_.LastPlanned() > IdleSamples);
    if (!anchored_) {
        offset_ = target;
        anchored_ = true;
    } else if (target > offset_) {
        offset_ = target;  // the device runs ahead: never let changes fall behind it
    } else if (idle) {
        offset_ = std::max(target, offset_ - SampleRate / 1000);  // drift back slowly
    } else if (offset_ - target > MaxExtraBlocks * lead) {
        offset_ = target + MaxExtraBlocks * lead;  // bound the delay even within a long tune
    }

    TakeChanges(blockStart, now);
    synth_.Render(out, count);

    callbacks_.fetch_add(1, std::memory_order_relaxed);
    samples_.fetch_add(count, std::memory_order_relaxed);
    cpuNs_.fetch_add(ThreadCpuNs() - cpuStart, std::memory_order_relaxed);
}

void SdlSpeaker::TakeChanges(std::int64_t blockStart, std::uint64_t nowMicros) {
    while (!synth_.Full()) {
        if (held_ == 0 && ring_.Front() == 0) held_ = ring_.TakeSpare();
        // The spare slot only ever holds a change newer than those in the
        // ring, but take them in time order all the same.
        std::uint64_t change = ring_.Front();
        const bool fromRing = change != 0 && (held_ == 0 || ChangeMicros(change) <= ChangeMicros(held_));
        if (!fromRing) change = held_;
        if (change == 0) return;
        if (fromRing)
            ring_.PopFront();
        else
            held_ = 0;

        const std::uint64_t micros = ChangeMicros(change);
        const std::int64_t wanted = MicrosToSamples(micros) + offset_;
        const std::int64_t at = std::max({wanted, blockStart, synth_.LastPlanned()});
        if (synth_.Schedule(wanted, ChangeHz(change))) late_.fetch_add(1, std::memory_order_relaxed);

        const std::int64_t heardNs = static_cast<std::int64_t>(nowMicros) * 1000 +
                                     (at - blockStart) * 1000000000 / SampleRate;
        const std::int64_t latency = heardNs - static_cast<std::int64_t>(micros) * 1000;
        const std::uint64_t n = latencyCount_.fetch_add(1, std::memory_order_relaxed);
        latencySum_.fetch_add(latency, std::memory_order_relaxed);
        if (n == 0 || latency > latencyMax_.load(std::memory_order_relaxed))
            latencyMax_.store(latency, std::memory_order_relaxed);
        if (n == 0 || latency < latencyMin_.load(std::memory_order_relaxed))
            latencyMin_.store(latency, std::memory_order_relaxed);
    }
}

AudioStats SdlSpeaker::Stats() const {
    AudioStats s;
    s.Callbacks = callbacks_.load(std::memory_order_relaxed);
    s.Samples = samples_.load(std::memory_order_relaxed);
    s.LateChanges = late_.load(std::memory_order_relaxed);
    s.DroppedChanges = ring_.Dropped();
    s.CallbackCpuNs = cpuNs_.load(std::memory_order_relaxed);
    s.LatencyCount = latencyCount_.load(std::memory_order_relaxed);
    s.LatencySumNs = latencySum_.load(std::memory_order_relaxed);
    s.LatencyMaxNs = latencyMax_.load(std::memory_order_relaxed);
    s.LatencyMinNs = latencyMin_.load(std::memory_order_relaxed);
    s.AudioThreadId = threadId_.load(std::memory_order_relaxed);
    s.BlockSamples = blockSamples_;
    return s;
}

}  // namespace platform::audio
