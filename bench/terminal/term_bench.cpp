// SPDX-License-Identifier: GPL-2.0-or-later
// Runs the console's waits on a real TerminalMachine.
//   term_bench wait       waits for keys ('q' ends)
//   term_bench longwait   TimedWaitOrKey(30000) over and over ('q' ends)
//   term_bench timing     TimedWait(1000), ten TimedWait(50), CalibrateDelay
//   term_bench latency    drives `term_bench echo` on a pty of its own and
//                         prints how long a key takes to reach ReadKey
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "console/timing.hpp"
#include "platform/hosts/terminal/terminal_machine.hpp"

using namespace platform::literals;

namespace {

// The monotonic clock is one for the whole system, so a time taken in the child process can be
// subtracted from one taken in the parent, and setting the date cannot disturb a figure.
long long NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}

void DrawSomething(platform::TerminalMachine& pc) {
    auto& con = pc.Console();
    con.TextBackground(1);
    con.TextColor(14);
    con.ClrScr();
    con.GotoXY(30, 12);
    con.Write("╔═ waiting ═╗ ░▒▓█"_pc);
}

// Runs this same program in echo mode behind a pty. Each key goes in through `master`, and the
// child's time stamp comes back over a separate pipe, so screen output cannot mix with the
// answers.
int Latency(const char* self) {
    int toParent[2];
    if (pipe(toParent) != 0) return 1;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
        // Echo mode writes its stamps to descriptor 3, so the two numbers must stay the same. The
        // copy made by dup2 stays open across execl.
        dup2(toParent[1], 3);
        setenv("TERM", "xterm-256color", 1);
        execl(self, self, "echo", static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's copy closed, the child's end closes the pipe, and the read below returns 0
    // instead of blocking.
    close(toParent[1]);
    // Throws away screen output for `ms` milliseconds, or until the pty fails. Left unread, it
    // could fill the pty and block the child.
    auto drain = [&](int ms) {
        const long long end = NowNs() + ms * 1'000'000LL;
        char buf[4096];
        for (long long now = NowNs(); now < end; now = NowNs()) {
            pollfd p{master, POLLIN, 0};
            // The division rounds down, so one is added: with 0.4 ms left poll waits 1 ms rather
            // than spinning on a timeout of 0.
            if (poll(&p, 1, static_cast<int>((end - now) / 1'000'000) + 1) > 0 && read(master, buf, sizeof buf) <= 0)
                return;
        }
    };
    drain(500);
    std::vector<double> ms;
    for (int i = 0; i < 50; ++i) {
        const long long sent = NowNs();
        if (write(master, "a", 1) != 1) break;
        long long got = 0;
        pollfd p[2] = {{toParent[0], POLLIN, 0}, {master, POLLIN, 0}};
        for (;;) {
            poll(p, 2, 1000);
            // Screen output is read here too, so that the child cannot stall on a full pty before
            // it answers.
            if (p[1].revents) {
                char buf[4096];
                if (read(master, buf, sizeof buf) <= 0) break;
            }
            if (p[0].revents) {
                // Anything but a whole stamp counts as no answer; 0 then ends the run with the
                // figures gathered so far.
                if (read(toParent[0], &got, sizeof got) != sizeof got) got = 0;
                break;
            }
        }
        if (got == 0) break;
        ms.push_back(static_cast<double>(got - sent) / 1e6);
        drain(30);
    }
    [[maybe_unused]] auto n = write(master, "q", 1);
    // Takes in the child's last output, which could otherwise hold up its exit and so waitpid.
    drain(200);
    int status = 0;
    waitpid(child, &status, 0);
    if (ms.empty()) {
        std::puts("latency: no keys came back");
        return 1;
    }
    std::sort(ms.begin(), ms.end());
    // With 50 keys these are the sorted entries 25, 45 and 49, counted from 0.
    std::printf("key latency over %zu keys: median %.3f ms, 90%% %.3f ms, max %.3f ms\n", ms.size(),
                ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    // Comes before the terminal check because only the child needs a terminal, and it gets the
    // pty.
    if (mode == "latency") return Latency(argv[0]);
    if (!platform::TerminalMachine::HasTerminal()) {
        std::fputs("term_bench: needs a terminal\n", stderr);
        return 1;
    }
    platform::SilentSpeaker speaker;
    console::ToolkitState state;
    // Filled while `pc` exists but printed after its block has ended, so the text does not land on
    // the screen in use. It stays empty in the modes that only wait.
    char report[512] = "";
    {
        platform::TerminalMachine pc(speaker);
        console::Io io(pc, state);
        DrawSomething(pc);
        if (mode == "wait") {
            while (pc.ReadKey() != 'q') {
            }
        } else if (mode == "echo") {
            for (;;) {
                const std::uint8_t key = pc.ReadKey();
                // Taken straight after ReadKey returns, so the cost of the write is not counted.
                const long long at = NowNs();
                if (key == 'q') break;
                [[maybe_unused]] auto n = write(3, &at, sizeof at);
            }
        } else if (mode == "longwait") {
            for (;;) {
                console::TimedWaitOrKey(io, 30000);
                // The wait can also end by time, and ReadKey would then block, hence KeyPressed
                // first. Other keys are taken and dropped.
                if (pc.KeyPressed() && pc.ReadKey() == 'q') break;
            }
        } else if (mode == "timing") {
            double one[3], ten[3];
            for (int i = 0; i < 3; ++i) {
                long long t = NowNs();
                console::TimedWait(io, 1000);
                one[i] = static_cast<double>(NowNs() - t) / 1e6;
                t = NowNs();
                // Nominally 500 ms in all, so an overrun in each short wait shows up ten times
                // over.
                for (int k = 0; k < 10; ++k) console::TimedWait(io, 50);
                ten[i] = static_cast<double>(NowNs() - t) / 1e6;
            }
            std::int16_t calibration = -1;
            console::CalibrateDelay(io, calibration);
            std::snprintf(report, sizeof report,
                          "TimedWait(1000): %.1f %.1f %.1f ms\nten TimedWait(50): %.1f %.1f %.1f ms\n"
                          "CalibrateDelay: %d\n",
                          one[0], one[1], one[2], ten[0], ten[1], ten[2], calibration);
        } else {
            std::snprintf(report, sizeof report, "usage: term_bench wait|longwait|timing|latency\n");
        }
    }
    std::fputs(report, stderr);
    return 0;
}
