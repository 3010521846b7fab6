// SPDX-License-Identifier: GPL-2.0-or-later
// window_bench <tumbgame> <game folder> [seconds]: the game's window figures on
// the X server in DISPLAY (run by bench/window/run.sh under Xvfb).
//
// Start to first frame: from the fork to the first pixel of the title's wall
// in the X server (polled with XGetImage), five starts, median.
// CPU: share of one core of all the game's threads (schedstat) while the
// title's light sweeps, while the main menu waits with its blinking box, and
// while a level-1 game plays on by itself. Wake-ups per second likewise, and
// the X server's share beside them when BENCH_XSERVER_PID names it.
// Key to frame: Down/Up in the menu and Left/Right in play sent to the window
// (XSendEvent), to the first changed pixel where the key's effect shows;
// median and worst of ten.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

double NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

void SleepMs(double ms) {
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(static_cast<long long>(ms * 1e6) % 1000000000)};
    nanosleep(&ts, nullptr);
}

Display* display = nullptr;

pid_t Start(const char* game, const char* folder) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder) != 0) _exit(120);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        execl(game, game, "--window", static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

void Stop(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// The top-level window named Tumbarok, or 0.
Window FindWindow() {
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count) == 0) return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            if (std::strcmp(name, "Tumbarok") == 0) found = children[i];
            XFree(name);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

// The window's picture: 720 x 400 shown 4:3 in the window.
struct Geometry {
    int x0 = 0, y0 = 0, w = 0, h = 0;
    // The window rectangle showing cells (c1, r1) to (c2, r2) under nearest
    // scaling: from the first window pixel of the first cell on.
    void Cells(int c1, int r1, int c2, int r2, int& x, int& y, int& width, int& height) const {
        x = x0 + ((c1 - 1) * 9 * w + 719) / 720;
        y = y0 + ((r1 - 1) * 16 * h + 399) / 400;
        width = x0 + (c2 * 9 * w + 719) / 720 - x;
        height = y0 + (r2 * 16 * h + 399) / 400 - y;
    }
};

Geometry GeometryOf(Window window) {
    XWindowAttributes a{};
    XGetWindowAttributes(display, window, &a);
    Geometry g;
    g.w = a.width;
    g.h = a.height;
    if (g.w * 3 >= g.h * 4) g.w = g.h * 4 / 3;
    else g.h = g.w * 3 / 4;
    g.x0 = (a.width - g.w) / 2;
    g.y0 = (a.height - g.h) / 2;
    return g;
}

// The region's pixels as the server holds them (compared, never decoded,
// so a poll costs little more than its round trip).
std::string Grab(Window window, int x, int y, int w, int h) {
    XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes,
                              ZPixmap);
    if (image == nullptr) return {};
    std::string pixels(image->data, static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(h));
    XDestroyImage(image);
    return pixels;
}

// Any pixel not black (32-bit pixels; the top byte is no colour).
bool AnyLit(const std::string& pixels) {
    for (std::size_t i = 0; i + 4 <= pixels.size(); i += 4) {
        std::uint32_t p = 0;
        std::memcpy(&p, pixels.data() + i, 4);
        if ((p & 0xFFFFFFu) != 0) return true;
    }
    return false;
}

void SendKey(Window window, KeySym sym) {
    XKeyEvent e{};
    e.display = display;
    e.window = window;
    e.root = DefaultRootWindow(display);
    e.same_screen = True;
    e.keycode = XKeysymToKeycode(display, sym);
    e.time = CurrentTime;
    e.type = KeyPress;
    XSendEvent(display, window, True, KeyPressMask, reinterpret_cast<XEvent*>(&e));
    e.type = KeyRelease;
    XSendEvent(display, window, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&e));
    XFlush(display);
}

// Milliseconds from now until the region differs from `before`; -1 after 2 s.
double UntilChanged(Window window, int x, int y, int w, int h, const std::string& before,
                    double since) {
    while (NowMs() - since < 2000) {
        if (Grab(window, x, y, w, h) != before) return NowMs() - since;
    }
    return -1;
}

// Run time (ns) and wake-ups of all the process's threads.
void Schedstat(pid_t pid, long long& ns, long long& wakeups) {
    ns = wakeups = 0;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return;
    while (const dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream in(dir + "/" + e->d_name + "/schedstat");
        long long run = 0, wait = 0, slices = 0;
        if (in >> run >> wait >> slices) {
            ns += run;
            wakeups += slices;
        }
    }
    closedir(d);
}

pid_t xserver = 0;

void Load(pid_t pid, double seconds, const char* what) {
    long long ns0 = 0, w0 = 0, ns1 = 0, w1 = 0, xns0 = 0, xw0 = 0, xns1 = 0, xw1 = 0;
    Schedstat(pid, ns0, w0);
    if (xserver != 0) Schedstat(xserver, xns0, xw0);
    const double t0 = NowMs();
    SleepMs(seconds * 1000);
    Schedstat(pid, ns1, w1);
    if (xserver != 0) Schedstat(xserver, xns1, xw1);
    const double elapsed = (NowMs() - t0) / 1000;
    std::printf("%-28s CPU %.3f %% of a core, %.0f wake-ups/s (%.0f s)", what,
                static_cast<double>(ns1 - ns0) / 1e9 / elapsed * 100, static_cast<double>(w1 - w0) / elapsed,
                elapsed);
    if (xserver != 0)
        std::printf("; X server %.3f %%, %.0f wake-ups/s", static_cast<double>(xns1 - xns0) / 1e9 / elapsed * 100,
                    static_cast<double>(xw1 - xw0) / elapsed);
    std::printf("\n");
}

void Report(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) return;
    std::printf("%-28s median %.2f ms, worst %.2f ms (%zu)\n", what, ms[ms.size() / 2], ms.back(), ms.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: window_bench <tumbgame> <game folder> [seconds]\n", stderr);
        return 2;
    }
    const double seconds = argc > 3 ? std::atof(argv[3]) : 20;
    if (const char* x = std::getenv("BENCH_XSERVER_PID")) xserver = static_cast<pid_t>(std::atoi(x));
    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("window_bench: no X display\n", stderr);
        return 1;
    }

    // Start to first frame: (1, 1) holds the wall's ─, red on row 7 of the cell.
    std::vector<double> starts, maps;
    for (int i = 0; i < 5; ++i) {
        const double t0 = NowMs();
        const pid_t pid = Start(argv[1], argv[2]);
        Window window = 0;
        while (window == 0 && NowMs() - t0 < 5000) window = FindWindow();
        if (window == 0) {
            std::fputs("window_bench: no window\n", stderr);
            Stop(pid);
            return 1;
        }
        maps.push_back(NowMs() - t0);
        for (;;) {
            XWindowAttributes a{};
            XGetWindowAttributes(display, window, &a);
            if (a.map_state == IsViewable) {
                const Geometry g = GeometryOf(window);
                int x = 0, y = 0, w = 0, h = 0;
                g.Cells(1, 1, 1, 1, x, y, w, h);
                if (AnyLit(Grab(window, x, y, w, h))) break;
            }
            if (NowMs() - t0 > 5000) break;
        }
        starts.push_back(NowMs() - t0);
        Stop(pid);
    }
    Report("start to window", maps);
    Report("start to first frame", starts);

    const pid_t pid = Start(argv[1], argv[2]);
    Window window = 0;
    while (window == 0) window = FindWindow();
    SleepMs(2500);  // the calibration; then the light sweeps
    Load(pid, seconds, "title, light sweeping");
    SendKey(window, XK_Return);
    SleepMs(5000);  // the menu's build-up
    Load(pid, seconds, "main menu, box blinking");

    // Down moves the box from the first sign (row 14) to the second (row 16).
    const Geometry g = GeometryOf(window);
    std::vector<double> menuKeys;
    for (int i = 0; i < 10; ++i) {
        const bool down = i % 2 == 0;
        int x = 0, y = 0, w = 0, h = 0;
        if (down) g.Cells(19, 16, 23, 17, x, y, w, h);
        else g.Cells(19, 13, 23, 14, x, y, w, h);
        const auto before = Grab(window, x, y, w, h);
        const double t0 = NowMs();
        SendKey(window, down ? XK_Down : XK_Up);
        const double ms = UntilChanged(window, x, y, w, h, before, t0);
        if (ms >= 0) menuKeys.push_back(ms);
        SleepMs(300);
    }
    Report("key to frame, menu", menuKeys);

    // A level-1 game: Enter, level 1.
    SendKey(window, XK_Return);
    SleepMs(1500);
    SendKey(window, XK_1);
    SleepMs(200);
    SendKey(window, XK_Return);
    SleepMs(3000);
    // Left/Right move the falling block: watch its row inside the fall space.
    std::vector<double> playKeys;
    for (int i = 0; i < 10; ++i) {
        int x = 0, y = 0, w = 0, h = 0, row = 0;
        for (int r = 4; r <= 22 && row == 0; ++r) {  // inside the frame
            g.Cells(28, r, 51, r, x, y, w, h);
            if (AnyLit(Grab(window, x, y, w, h))) row = r;
        }
        if (row == 0) continue;
        const auto before = Grab(window, x, y, w, h);
        const double t0 = NowMs();
        SendKey(window, i % 2 == 0 ? XK_Left : XK_Right);
        const double ms = UntilChanged(window, x, y, w, h, before, t0);
        if (ms >= 0) playKeys.push_back(ms);
        SleepMs(250);
    }
    Report("key to frame, level 1", playKeys);
    Load(pid, seconds, "level 1, playing by itself");

    Stop(pid);
    XCloseDisplay(display);
    return 0;
}
