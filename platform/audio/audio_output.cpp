// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/audio/audio_output.hpp"

#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

namespace platform::audio {

namespace {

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

AudioOutput::AudioOutput(AudioDevice& device, bool ownThread, std::chrono::milliseconds stopAfterParked)
    : device_(device),
      epoch_(std::chrono::steady_clock::now()),
      mayPark_(device.MayWaitInFill()),
      stopAfterParked_(stopAfterParked) {
    if (ownThread) thread_ = std::thread([this] { Run(); });
}

AudioOutput::~AudioOutput() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        shutdown_ = true;
    }
    wake_.notify_one();
    unpark_.notify_one();
    if (thread_.joinable()) thread_.join();
    if (running_) device_.Stop();
}

bool AudioOutput::Start() {
    std::lock_guard<std::mutex> lock(mutex_);
    const int block = device_.Start(&AudioOutput::Callback, this);
    running_ = block > 0;
    if (running_) blockSamples_ = block;
    blockSeen_.store(blockSamples_, std::memory_order_relaxed);
    return running_;
}

std::uint64_t AudioOutput::NowMicros() const {
    const auto gone = std::chrono::steady_clock::now() - epoch_;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(gone).count());
}

void AudioOutput::Sound(std::uint16_t hz) {
    ring_.Push(PackChange(NowMicros(), hz));
    // Pairs with the fence in ServiceLocked: either this sees the speaker
    // asleep, or the servicing thread sees the change.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (hz == 0) return;
    if (asleep_.load(std::memory_order_relaxed)) RequestWake();
    if (parked_.load(std::memory_order_relaxed)) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            toneCame_ = true;
        }
        unpark_.notify_one();
    }
}

void AudioOutput::NoSound() {
    if (asleep_.load(std::memory_order_acquire)) {
        // Asleep, under the lock, means silent with no tone waiting: the
        // speaker is off already. Callers turn it off after every beep.
        std::lock_guard<std::mutex> lock(mutex_);
        if (asleep_.load(std::memory_order_relaxed)) return;
    }
    ring_.Push(PackChange(NowMicros(), 0));
}

void AudioOutput::RequestWake() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!asleep_.load(std::memory_order_relaxed)) return;
        asleep_.store(false, std::memory_order_relaxed);
        wakeRequested_ = true;
    }
    wake_.notify_one();
}

bool AudioOutput::DropSilentChanges() {
    for (;;) {
        if (held_ == 0 && ring_.Front() == 0) held_ = ring_.TakeSpare();
        const std::uint64_t change = ring_.Front() != 0 ? ring_.Front() : held_;
        if (change == 0) break;
        if (ChangeHz(change) != 0) return true;
        if (ring_.Front() != 0)
            ring_.PopFront();
        else
            held_ = 0;
    }
    return synth_.Pending() > 0 || synth_.CurrentHz() != 0;
}

void AudioOutput::Service() {
    std::unique_lock<std::mutex> lock(mutex_);
    ServiceLocked(lock);
}

void AudioOutput::ServiceLocked(std::unique_lock<std::mutex>& lock) {
    if (sleepRequested_ && running_) {
        sleepRequested_ = false;
        lock.unlock();
        device_.Stop();
        lock.lock();
        running_ = false;
        sleeps_.fetch_add(1, std::memory_order_relaxed);
        asleep_.store(true, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        // A tone that came while the device stopped wakes it at once.
        if (DropSilentChanges()) {
            asleep_.store(false, std::memory_order_relaxed);
            wakeRequested_ = true;
        }
    }
    if (wakeRequested_ && !running_) {
        wakeRequested_ = false;
        DropSilentChanges();
        if (broken_) return;
        anchored_ = false;  // the first change waiting sets the time again
        sleepAsked_ = false;
        runStart_ = synth_.Position();
        lock.unlock();
        const int block = device_.Start(&AudioOutput::Callback, this);
        lock.lock();
        running_ = block > 0;
        if (running_) {
            blockSamples_ = block;
            blockSeen_.store(block, std::memory_order_relaxed);
            wakes_.fetch_add(1, std::memory_order_relaxed);
        } else {
            broken_ = true;  // trying again at every tone would stall each one
        }
    }
}

void AudioOutput::Run() {
    // Signals from outside are the main thread's to take: its handler gives
    // the terminal back, which must not cut into a frame it is writing. Those
    // a fault raises in this thread stay open, so a crash here still ends.
    sigset_t fromOutside;
    sigfillset(&fromOutside);
    for (const int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) sigdelset(&fromOutside, sig);
    pthread_sigmask(SIG_BLOCK, &fromOutside, nullptr);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] {
            return shutdown_ || (sleepRequested_ && running_) || (wakeRequested_ && !running_);
        });
        if (shutdown_) return;
        ServiceLocked(lock);
    }
}

AudioState AudioOutput::State() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_) return wakeRequested_ ? AudioState::Waking : AudioState::Asleep;
    if (parked_.load(std::memory_order_relaxed)) return AudioState::Parked;
    return sounding_.load(std::memory_order_relaxed) ? AudioState::Sounding : AudioState::Open;
}

void AudioOutput::Callback(void* self, std::int16_t* out, std::size_t count) {
    static_cast<AudioOutput*>(self)->Fill(out, count);
}

bool AudioOutput::Quiet() {
    if (held_ == 0 && ring_.Front() == 0) held_ = ring_.TakeSpare();
    // The block that ended the tone is with the device already: waiting now
    // lets the output run dry after it, and saves a wake-up for a block of
    // silence at every tune.
    return ring_.Front() == 0 && held_ == 0 && synth_.Pending() == 0 && synth_.CurrentHz() == 0 &&
           synth_.Position() >= std::max(synth_.LastPlanned(), runStart_);
}

void AudioOutput::Park() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (shutdown_) return;
    parked_.store(true, std::memory_order_relaxed);
    // Pairs with the fence in Sound: either it sees the fill parked, or the
    // fill sees its change.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (ring_.Front() != 0) {
        parked_.store(false, std::memory_order_relaxed);
        return;
    }
    parks_.fetch_add(1, std::memory_order_relaxed);
    const bool woken = unpark_.wait_for(lock, stopAfterParked_, [this] { return shutdown_ || toneCame_; });
    parked_.store(false, std::memory_order_relaxed);
    toneCame_ = false;
    if (woken) {
        // The device ran dry meanwhile: time starts again, as after a start,
        // from the tone (an off made while parked would set it back).
        DropSilentChanges();
        anchored_ = false;
        runStart_ = synth_.Position();
        return;
    }
    sleepAsked_ = true;
    sleepRequested_ = true;
    lock.unlock();
    wake_.notify_one();
}

void AudioOutput::Fill(std::int16_t* out, std::size_t count) {
    if (mayPark_ && !sleepAsked_ && Quiet()) Park();
    const std::uint64_t cpuStart = ThreadCpuNs();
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
        // Started for a tone: the tone begins at once and what follows it
        // keeps its own distance, however long the start took.
        const std::uint64_t first = ring_.Front() != 0 ? ring_.Front() : held_;
        if (first != 0) offset_ = std::max(target, blockStart - MicrosToSamples(ChangeMicros(first)));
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

    const bool silent = synth_.CurrentHz() == 0 && synth_.Pending() == 0 && ring_.Front() == 0 && held_ == 0;
    sounding_.store(!silent, std::memory_order_relaxed);
    const std::int64_t quietSince = std::max(synth_.LastPlanned(), runStart_);
    if (silent && !sleepAsked_ && synth_.Position() - quietSince >= SleepAfterSamples) {
        sleepAsked_ = true;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            sleepRequested_ = true;
        }
        wake_.notify_one();
    }

    callbacks_.fetch_add(1, std::memory_order_relaxed);
    samples_.fetch_add(count, std::memory_order_relaxed);
    cpuNs_.fetch_add(ThreadCpuNs() - cpuStart, std::memory_order_relaxed);
}

void AudioOutput::TakeChanges(std::int64_t blockStart, std::uint64_t nowMicros) {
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

AudioStats AudioOutput::Stats() const {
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
    s.Sleeps = sleeps_.load(std::memory_order_relaxed);
    s.Wakes = wakes_.load(std::memory_order_relaxed);
    s.Parks = parks_.load(std::memory_order_relaxed);
    s.AudioThreadId = threadId_.load(std::memory_order_relaxed);
    s.BlockSamples = blockSeen_.load(std::memory_order_relaxed);
    return s;
}

}  // namespace platform::audio
