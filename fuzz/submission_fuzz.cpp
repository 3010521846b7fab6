// SPDX-License-Identifier: GPL-2.0-or-later
// The list server's reading of a submitted recording, and the replay of
// whatever it accepts; the same bytes as a name given with it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "server/submission.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string name;
    server::ReadGivenName(std::string_view(reinterpret_cast<const char*>(data), size), name);
    server::Submission submission;
    std::string problem;
    if (server::ReadSubmission(std::span<const std::uint8_t>(data, size), submission, problem) !=
        server::Verdict::Verified)
        return 0;
    server::Replayed replayed;
    server::ReplaySubmission(submission, replayed, problem);
    return 0;
}
