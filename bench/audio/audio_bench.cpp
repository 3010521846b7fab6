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

// Time the thread has spent on a CPU, from the kernel's scheduler statistics.
double ThreadCpuSeconds(int tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    unsigned long long ns = 0;
    in >> ns;
    return static_cast<double>(ns) / 1e9;
}

struct Phase {
    double Wall, Cpu, CallbackCpu;
};

template <class Body>
Phase Measure(platform::audio::SdlSpeaker& speaker, double seconds, Body body) {
    const auto before = speaker.Stats();
    const double cpu0 = ThreadCpuSeconds(before.AudioThreadId);
    const auto start = Clock::now();
    body(start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const auto after = speaker.Stats();
    return {wall, ThreadCpuSeconds(after.AudioThreadId) - cpu0,
            static_cast<double>(after.CallbackCpuNs - before.CallbackCpuNs) / 1e9};
}

void Report(const char* what, const Phase& p) {
    std::printf("%-9s audio thread %.3f%% of a core (callback alone %.3f%%) over %.1f s\n", what,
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
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (speaker->Stats().AudioThreadId == 0) {
        std::printf("driver %s never calls back: nothing to measure\n", std::getenv("SDL_AUDIODRIVER"));
        return 1;
    }
    std::printf("driver %s, block %d samples at 48000 Hz\n", std::getenv("SDL_AUDIODRIVER"),
                speaker->Stats().BlockSamples);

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
    speaker.reset();
    std::remove(file.c_str());
    return 0;
}
