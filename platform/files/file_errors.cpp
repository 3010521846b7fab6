// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files/file_errors.hpp"

#include <cstdlib>
#include <string>

#include "platform/files/error_output.hpp"
#include "platform/files/file_host.hpp"

namespace platform {

// Puts an error number, a file name and a reason into one line on stderr, between two calls to the
// host, and ends the process. std::exit does not unwind the callers, so they must tidy up before
// the call.
void FatalIoError(int code, std::string_view file, std::string_view what) {
    FileHost& host = CurrentFileHost();
    host.BeforeFatalLine();
    const std::string line =
        "Runtime error " + std::to_string(code) + ": " + std::string(file) + ": " + std::string(what);
    WriteToStderr(line + "\n");
    host.AfterFatalLine(line.c_str());
    std::exit(code);
}

}  // namespace platform
