// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/hosts/window/desktop.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files/files.hpp"
#include "platform/hosts/window/window_icon.hpp"

namespace platform::window {

namespace {

SDL_Window* openWindow = nullptr;
pid_t programPid = 0;
char displayLostLine[256] = "";

bool Named(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// Where nothing shows stderr: a start from a desktop's menu or file manager.
bool NoTerminal() { return !(isatty(0) && isatty(1)); }

void ShowBox(const char* line) {
    if (openWindow == nullptr && !(NoTerminal() && (Named("DISPLAY") || Named("WAYLAND_DISPLAY")))) return;
    // Fails quietly where no display answers; stderr has the line already.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Tumbarok", line, openWindow);
}

// Before main, so that an error before any front end is chosen (the
// language file is read first) reaches a desktop player too.
const bool reportInstalled = (SetFatalReport(ShowBox), true);

[[noreturn]] void EndForLostDisplay() {
    // SDL shows a message box on X11 from a child process of its own, which
    // finds the loss too: the program's own process says it, once.
    if (getpid() != programPid) _exit(DisplayLostStatus);
    static std::atomic_flag ending = ATOMIC_FLAG_INIT;
    if (ending.test_and_set()) {
        for (;;) pause();
    }
    const ssize_t ignored = write(2, displayLostLine, std::strlen(displayLostLine));
    (void)ignored;
    RemovePendingTemporary();
    _exit(DisplayLostStatus);
}

// Xlib's handler for a broken connection must not return (Xlib would exit
// with 1, the status of "cannot start"). It runs in the thread that found the
// connection broken, which draws, so no save is half done.
int OnXConnectionLost(void*) { EndForLostDisplay(); }

// Xlib as SDL loaded it, so the programs need no link to it of their own.
void WatchX11Connection() {
    programPid = getpid();
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr) return;
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler"))) set(OnXConnectionLost);
    dlclose(xlib);
}

bool WaylandFirst() {
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    if (wanted != nullptr && *wanted != '\0') return SDL_strncasecmp(wanted, "wayland", 7) == 0;
    return !Named("DISPLAY") && Named("WAYLAND_DISPLAY");
}

// SDL's Wayland start in a child of its own: a crash there is told, not had.
bool WaylandStartsSafely(std::string* error) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return true;  // no probe, then; SDL may still manage
    if (child == 0) {
        if (!Named("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
        const int ignored = dup2(open("/dev/null", O_WRONLY), 2);
        (void)ignored;
        _exit(SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? 0 : 1);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return true;
    }
    if (!WIFSIGNALED(status)) return true;
    if (error != nullptr)
        *error = std::string("SDL's video crashes on the Wayland display ") +
                 (Named("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "wayland-0") + " (signal " +
                 std::to_string(WTERMSIG(status)) +
                 "); SDL 2 does that where the compositor offers no keyboard or pointer";
    return false;
}

}  // namespace

bool PrepareVideo(const char* program, std::string* error) {
    (void)reportInstalled;
    const char* display = Named("DISPLAY") ? std::getenv("DISPLAY") : std::getenv("WAYLAND_DISPLAY");
    std::snprintf(displayLostLine, sizeof displayLostLine, "%s: lost the display %s; the program ends\n", program,
                  display != nullptr ? display : "");
    // SDL 2.26 takes the class (X11) and the app id (Wayland) from these; a
    // player's own value stays.
    setenv("SDL_VIDEO_X11_WMCLASS", AppId, 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", AppId, 0);
    // llvmpipe, the OpenGL of a machine without a GPU, would wake sixteen
    // threads for every blink of our 720 x 400 picture; a GPU's driver
    // ignores this.
    setenv("LP_NUM_THREADS", "0", 0);
    if (WaylandFirst() && !WaylandStartsSafely(error)) return false;
    return true;
}

void WindowOpened(SDL_Window* window) {
    openWindow = window;
    const auto rgba = WindowIconRgba();
    if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()),
                                                                  WindowIconSize, WindowIconSize, 32,
                                                                  WindowIconSize * 4, SDL_PIXELFORMAT_RGBA32)) {
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    }
    if (SDL_strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) WatchX11Connection();
}

void WindowClosed() { openWindow = nullptr; }

void EndIfDisplayLost() {
    if (openWindow == nullptr) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(openWindow, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return;
    void* client = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (client == nullptr) return;
    using GetError = int (*)(wl_display*);
    const auto getError = reinterpret_cast<GetError>(dlsym(client, "wl_display_get_error"));
    const bool lost = getError != nullptr && getError(info.info.wl.display) != 0;
    dlclose(client);
    if (lost) EndForLostDisplay();
}

void TellPlayer(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    ShowBox(line.c_str());
}

}  // namespace platform::window
