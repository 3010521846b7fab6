// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/audio/sdl_speaker.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_speaker.hpp"

using platform::audio::SdlSpeaker;

namespace {

constexpr double Rate = 48000.0;

// Sets environment variables for one test and puts the old values back.
class EnvScope {
public:
    void Set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvScope() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

struct Tone {
    double Hz;
    double Ms;
};

// Plays the tones back to back on the speaker's own schedule and returns how
// long each one really was between the calls.
std::vector<double> Play(platform::Speaker& speaker, const std::vector<Tone>& tones) {
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::time_point> calls;
    auto next = Clock::now();
    for (const auto& t : tones) {
        std::this_thread::sleep_until(next);
        calls.push_back(Clock::now());
        speaker.Sound(static_cast<std::uint16_t>(t.Hz));
        next += std::chrono::microseconds(static_cast<long>(t.Ms * 1000));
    }
    std::this_thread::sleep_until(next);
    calls.push_back(Clock::now());
    speaker.NoSound();
    std::vector<double> lengths;
    for (std::size_t i = 1; i < calls.size(); ++i)
        lengths.push_back(std::chrono::duration<double, std::milli>(calls[i] - calls[i - 1]).count());
    return lengths;
}

// Recovers the tones from a rendered stream by zero crossings: half periods of
// one length make a tone; where the pitch changes, the change is placed so the
// phase between the crossings on either side adds up to half a cycle.
std::vector<Tone> AnalyseTones(const std::vector<std::int16_t>& s) {
    std::vector<Tone> tones;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == 0 && (i + 1 >= s.size() || s[i + 1] == 0)) ++i;
        if (i >= s.size()) break;
        const std::size_t begin = i;
        while (i < s.size() && !(s[i] == 0 && (i + 1 >= s.size() || s[i + 1] == 0))) ++i;
        const double end = static_cast<double>(i);  // one past the last sounding sample

        std::vector<double> crossings;
        for (std::size_t k = begin + 1; k < i; ++k) {
            const double a = s[k - 1], b = s[k];
            if ((a > 0) != (b > 0) && a != b) crossings.push_back(static_cast<double>(k - 1) + a / (a - b));
        }
        // Runs of crossings spaced alike; the tolerance is tight so that the
        // half period holding a change stands apart (or nearly matches).
        struct Run {
            std::size_t First, Last;  // crossing indices
        };
        std::vector<Run> runs;
        for (std::size_t k = 1; k < crossings.size(); ++k) {
            const double h = crossings[k] - crossings[k - 1];
            if (!runs.empty() && runs.back().Last == k - 1) {
                const auto& r = runs.back();
                const double mean = (crossings[r.Last] - crossings[r.First]) / static_cast<double>(r.Last - r.First);
                if (std::abs(h - mean) <= std::max(0.006 * mean, 0.35)) {
                    runs.back().Last = k;
                    continue;
                }
            }
            runs.push_back({k - 1, k});
        }
        std::vector<Run> clean;
        for (const auto& r : runs)
            if (r.Last - r.First >= 2) clean.push_back(r);
        auto hz = [&](const Run& r) {
            return Rate / 2 * static_cast<double>(r.Last - r.First) / (crossings[r.Last] - crossings[r.First]);
        };
        double start = crossings.empty() ? static_cast<double>(begin) : crossings.front();
        for (std::size_t k = 0; k < clean.size(); ++k) {
            const double f = hz(clean[k]);
            double stop = end;
            if (k + 1 < clean.size()) {
                const double g = hz(clean[k + 1]);
                const double ca = crossings[clean[k].Last], cb = crossings[clean[k + 1].First];
                const double halves = static_cast<double>(clean[k + 1].First - clean[k].Last);
                stop = halves == 0 ? ca : (halves * Rate / 2 - cb * g + ca * f) / (f - g);
            }
            tones.push_back({f, (stop - start) * 1000.0 / Rate});
            start = stop;
        }
    }
    return tones;
}

std::vector<std::int16_t> ReadSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// Renders `tones` through SDL's disk driver and checks what came out.
void ExpectRendered(const std::vector<Tone>& tones, const char* what) {
    const std::string file = testing::TempDir() + "tumbarok_disk_audio_" + std::to_string(::getpid()) + ".raw";
    EnvScope env;
    env.Set("SDL_AUDIODRIVER", "disk");
    env.Set("SDL_DISKAUDIOFILE", file);
    // The driver sleeps this long per block (a whole millisecond more than
    // the block lasts), so it never runs ahead of the clock.
    env.Set("SDL_DISKAUDIODELAY", std::to_string(platform::audio::SdlBlockSamples * 1000 / 48000 + 1));
    std::vector<double> played;
    platform::audio::AudioStats stats;
    {
        auto speaker = SdlSpeaker::Open();
        ASSERT_NE(speaker, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        played = Play(*speaker, tones);
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        stats = speaker->Stats();
    }
    const auto samples = ReadSamples(file);
    const auto heard = AnalyseTones(samples);
    std::remove(file.c_str());
    EXPECT_EQ(stats.LateChanges, 0u);
    EXPECT_EQ(stats.DroppedChanges, 0u);
    ASSERT_EQ(heard.size(), tones.size()) << what;
    for (std::size_t k = 0; k < tones.size(); ++k) {
        std::printf("  %-9s %7.2f Hz %6.2f ms   (asked %4.0f Hz, played %6.2f ms)\n", what, heard[k].Hz, heard[k].Ms,
                    tones[k].Hz, played[k]);
        EXPECT_NEAR(heard[k].Hz, tones[k].Hz, tones[k].Hz * 0.01) << what << " tone " << k;
        EXPECT_NEAR(heard[k].Ms, played[k], 1.0) << what << " tone " << k;
    }
}

}  // namespace

TEST(SdlSpeaker, MenuRunThroughDiskDriver) {
    std::vector<Tone> run;
    for (double hz : {98, 110, 122, 130, 143, 158, 176, 189}) run.push_back({hz, 20});
    ExpectRendered(run, "menu");
}

TEST(SdlSpeaker, ResetToolListingThroughDiskDriver) {
    std::vector<Tone> listing;
    for (int i = 1; i <= 12; ++i) listing.push_back({60.0 * i + 100, 76});
    ExpectRendered(listing, "listing");
}

TEST(SdlSpeaker, ShortBlipsKeepTheirLength) {
    // The main menu's F2 chirp, then a key-refusal beep.
    ExpectRendered({{600, 3}, {900, 3}}, "chirp");
    ExpectRendered({{500, 20}}, "beep");
}

TEST(SdlSpeaker, WithoutRealOutputSpeakerIsSilentAndQuiet) {
    for (const char* driver : {"dummy", "no_such_audio_driver"}) {
        EnvScope env;
        env.Set("SDL_AUDIODRIVER", driver);
        testing::internal::CaptureStderr();
        {
            auto speaker = platform::OpenAudioSpeaker();
            ASSERT_NE(speaker, nullptr) << driver;
            speaker->Sound(440);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            speaker->NoSound();
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << driver;
    }
    EnvScope env;
    env.Set("SDL_AUDIODRIVER", "no_such_audio_driver");
    EXPECT_EQ(SdlSpeaker::Open(), nullptr);
}
