// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files/file_errors.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/files/file_host.hpp"

namespace platform {

void FatalIoError(int code, std::string_view file, std::string_view what) {
    FileHost& host = CurrentFileHost();
    host.BeforeFatalLine();
    const std::string line =
        "Runtime error " + std::to_string(code) + ": " + std::string(file) + ": " + std::string(what);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    host.AfterFatalLine(line.c_str());
    std::exit(code);
}

}  // namespace platform
