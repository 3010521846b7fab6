// SPDX-License-Identifier: GPL-2.0-or-later
// The speaker's figures: delay from Sound() to the change's sample, and the
// CPU the audio thread takes while silent and while sounding.
// Usage: bench_audio [seconds per phase, default 10]. Runs on SDL's dummy
// driver, which keeps real time, unless SDL_AUDIODRIVER is set; with "disk"
// it writes to a file in /tmp that it removes afterwards.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/audio/sdl_speaker.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// CPU time of the whole process: the main thread only sleeps or makes a
// change now and then, so this is the audio threads' cost (the audio thread
// comes and goes as the device sleeps and wakes).
double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

struct Phase {
    double Wall, Cpu, CallbackCpu;
};

template <class Body>
Phase Measure(platform::audio::SdlSpeaker& speaker, double seconds, Body body) {
    const auto before = speaker.Stats();
    const double cpu0 = ProcessCpuSeconds();
    const auto start = Clock::now();
    body(start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const auto after = speaker.Stats();
    return {wall, ProcessCpuSeconds() - cpu0,
            static_cast<double>(after.CallbackCpuNs - before.CallbackCpuNs) / 1e9};
}

void Report(const char* what, const Phase& p) {
    std::printf("%-9s audio %.3f%% of a core (callback alone %.3f%%) over %.1f s\n", what,
                100.0 * p.Cpu / p.Wall, 100.0 * p.CallbackCpu / p.Wall, p.Wall);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const std::string file = "/tmp/bench_audio_" + std::to_string(::getpid()) + ".raw";
    if (!std::getenv("SDL_AUDIODRIVER")) ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!std::getenv("SDL_DISKAUDIOFILE")) ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    auto speaker = platform::audio::SdlSpeaker::Open();
    if (!speaker) {
        std::printf("no audio output (driver %s): the speaker would be silent\n", std::getenv("SDL_AUDIODRIVER"));
        return 1;
    }
    speaker->Sound(440);  // keeps the device awake through the first phases
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (speaker->Stats().AudioThreadId == 0) {
        std::printf("driver %s never calls back: nothing to measure\n", std::getenv("SDL_AUDIODRIVER"));
        return 1;
    }
    std::printf("driver %s, block %d samples at 48000 Hz\n", std::getenv("SDL_AUDIODRIVER"),
                speaker->Stats().BlockSamples);

    speaker->NoSound();
    const Phase silent = Measure(*speaker, seconds, [](Clock::time_point end) { std::this_thread::sleep_until(end); });

    const auto beforeTones = speaker->Stats();
    const Phase sounding = Measure(*speaker, seconds, [&](Clock::time_point end) {
        // A tone that changes every 7 ms, like the score-list chirps.
        std::uint16_t hz = 200;
        auto next = Clock::now();
        while (next < end) {
            speaker->Sound(hz);
            hz = static_cast<std::uint16_t>(hz >= 1200 ? 200 : hz + 17);
            next += std::chrono::milliseconds(7);
            std::this_thread::sleep_until(next);
        }
    });
    speaker->NoSound();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto s = speaker->Stats();

    // Tones after silence: the device has gone to sleep before each one.
    const auto beforeWakes = speaker->Stats();
    double worstWakeMs = 0;
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        const auto a = speaker->Stats();
        speaker->Sound(440);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        speaker->NoSound();
        const auto b = speaker->Stats();
        // The tone is the first change rendered after the wake.
        if (b.LatencyCount > a.LatencyCount) {
            const double ms = static_cast<double>(b.LatencyMaxNs) / 1e6;
            worstWakeMs = ms > worstWakeMs ? ms : worstWakeMs;
        }
    }
    const auto afterWakes = speaker->Stats();

    Report("silent", silent);
    Report("sounding", sounding);
    const auto changes = s.LatencyCount - beforeTones.LatencyCount;
    std::printf("changes %llu: delay from Sound() to the change's sample mean %.2f ms, min %.2f ms, max %.2f ms\n",
                static_cast<unsigned long long>(changes),
                static_cast<double>(s.LatencySumNs - beforeTones.LatencySumNs) / 1e6 / static_cast<double>(changes),
                static_cast<double>(s.LatencyMinNs) / 1e6, static_cast<double>(s.LatencyMaxNs) / 1e6);
    std::printf("late changes %llu, dropped changes %llu, callbacks %llu\n",
                static_cast<unsigned long long>(s.LateChanges), static_cast<unsigned long long>(s.DroppedChanges),
                static_cast<unsigned long long>(s.Callbacks));
    std::printf("tones after silence: %llu sleeps, %llu wakes; worst delay from Sound() to the tone's sample %.2f ms\n",
                static_cast<unsigned long long>(afterWakes.Sleeps - beforeWakes.Sleeps),
                static_cast<unsigned long long>(afterWakes.Wakes - beforeWakes.Wakes), worstWakeMs);
    speaker.reset();
    std::remove(file.c_str());
    return 0;
}
