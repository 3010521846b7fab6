// SPDX-License-Identifier: GPL-2.0-or-later
// Runs a program in a pane as the unprivileged user nobody when the tests
// run as root (as in CI), so that file permissions bind there too.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include "robust/pane.hpp"

namespace robust {

// A launcher for `binary` to hand to Pane::Start. As root it changes to
// nobody (setpriv) and opens the run's folders to others; otherwise it runs
// the program as it is.
inline std::string AsNobody(const Folder& folder, const std::string& binary) {
    const fs::path launcher = folder.Root() / "as_nobody.sh";
    std::ofstream(launcher) << "#!/bin/sh\n"
                            << (::geteuid() == 0 ? "exec setpriv --reuid=65534 --regid=65534 --clear-groups '"
                                                 : "exec '")
                            << binary << "'\n";
    ::chmod(launcher.c_str(), 0755);
    ::chmod(folder.Root().c_str(), 0755);
    return launcher.string();
}

}  // namespace robust
