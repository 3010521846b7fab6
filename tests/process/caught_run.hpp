// SPDX-License-Identifier: GPL-2.0-or-later
// A program run with no input, its output and errors caught in files of
// the working folder.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace process_test {

struct Outcome {
    int status = -1;  // the exit status, -1 when it did not exit
    std::string out, err;
};

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

inline int StatusOf(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }

// `command` is a shell line.
inline Outcome RunCaught(const std::string& command) {
    const int raw = std::system((command + " </dev/null >out.txt 2>err.txt").c_str());
    return {StatusOf(raw), Slurp("out.txt"), Slurp("err.txt")};
}

}  // namespace process_test
