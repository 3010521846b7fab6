// SPDX-License-Identifier: GPL-2.0-or-later
// first_frame <marker> <program> [args]: starts the program on an 80 x 25 pty
// in the current directory and prints, in ms from the fork, when the first
// byte came out, when the first █ came out and when <marker> came out (the
// last text of the first frame). The program is then sent SIGTERM.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

long long NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: first_frame <marker> <program> [args]\n", stderr);
        return 2;
    }
    const std::string marker = argv[1];
    const std::string block = "\xe2\x96\x88";  // █ in UTF-8
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    const long long start = NowNs();
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        std::perror("forkpty");
        return 1;
    }
    if (child == 0) {
        setenv("TERM", "xterm-256color", 1);
        execv(argv[2], argv + 2);
        _exit(127);
    }
    std::string seen;
    long long firstByte = -1, firstBlock = -1, markerAt = -1;
    const long long giveUp = start + 5'000'000'000LL;
    while (markerAt < 0 && NowNs() < giveUp) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[65536];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        const long long at = NowNs();
        if (firstByte < 0) firstByte = at;
        seen.append(buf, static_cast<std::size_t>(n));
        if (firstBlock < 0 && seen.find(block) != std::string::npos) firstBlock = at;
        if (seen.find(marker) != std::string::npos) markerAt = at;
    }
    kill(child, SIGTERM);
    // Keep reading so the child never blocks on a full pty while it restores.
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) break;
        char buf[4096];
        if (read(master, buf, sizeof buf) <= 0) break;
    }
    int status = 0;
    waitpid(child, &status, 0);
    auto ms = [&](long long at) { return at < 0 ? -1.0 : static_cast<double>(at - start) / 1e6; };
    std::printf("%.2f %.2f %.2f %zu\n", ms(firstByte), ms(firstBlock), ms(markerAt), seen.size());
    return markerAt < 0 ? 1 : 0;
}
