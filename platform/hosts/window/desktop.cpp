// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/hosts/window/desktop.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>

#ifdef TUMBAROK_X11
#include <xcb/xcb.h>
#endif

#include "platform/files/error_output.hpp"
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

bool WantsBox() { return openWindow != nullptr || (NoTerminal() && (Named("DISPLAY") || Named("WAYLAND_DISPLAY"))); }

#ifdef TUMBAROK_X11
// SDL's box before any window has neither class nor process id, so a taskbar
// cannot put it under the game's entry: a connection of ours names it as it
// appears (the first window titled Tumbarok without a class). Through xcb,
// whose errors about other clients' windows stay ours.
class BoxNamer {
public:
    BoxNamer() {
        if (!Named("DISPLAY") || pipe2(stop_, O_CLOEXEC) != 0) return;
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, screen->root, XCB_CW_EVENT_MASK, &mask);
        netName_ = Intern("_NET_WM_NAME");
        netPid_ = Intern("_NET_WM_PID");
        utf8_ = Intern("UTF8_STRING");
        xcb_flush(connection_);
        thread_ = std::thread([this] { Run(); });
    }
    BoxNamer(const BoxNamer&) = delete;
    BoxNamer& operator=(const BoxNamer&) = delete;
    ~BoxNamer() {
        if (thread_.joinable()) {
            const ssize_t ignored = write(stop_[1], "x", 1);
            (void)ignored;
            thread_.join();
        }
        if (connection_ != nullptr) xcb_disconnect(connection_);
        for (int fd : stop_)
            if (fd >= 0) close(fd);
    }

private:
    xcb_atom_t Intern(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }

    std::string Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, property, type, 0, 256), nullptr);
        std::string value;
        if (reply != nullptr)
            value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
        return value;
    }

    // True once the box is named.
    bool Consider(xcb_window_t window) {
        if (Property(window, netName_, utf8_) != "Tumbarok" ||
            !Property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).empty())
            return false;
        const std::string classes = std::string(AppId) + '\0' + AppId + '\0';
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(classes.size()), classes.data());
        const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, netPid_, XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_flush(connection_);
        return true;
    }

    void Run() {
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const std::uint8_t type = event->response_type & 0x7f;
                bool named = false;
                if (type == XCB_CREATE_NOTIFY) {
                    // Its names come after its creation: watch them.
                    const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
                    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    xcb_change_window_attributes(connection_, created->window, XCB_CW_EVENT_MASK, &mask);
                    xcb_flush(connection_);
                    named = Consider(created->window);
                } else if (type == XCB_PROPERTY_NOTIFY) {
                    const auto* changed = reinterpret_cast<xcb_property_notify_event_t*>(event);
                    if (changed->atom == netName_) named = Consider(changed->window);
                }
                std::free(event);
                if (named) return;
            }
            if (xcb_connection_has_error(connection_)) return;
            pollfd fds[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
            if (fds[1].revents != 0) return;
        }
    }

    int stop_[2] = {-1, -1};
    xcb_connection_t* connection_ = nullptr;
    xcb_atom_t netName_ = XCB_ATOM_NONE, netPid_ = XCB_ATOM_NONE, utf8_ = XCB_ATOM_NONE;
    std::thread thread_;
};
#endif

bool ShowBoxText(const char* text) {
    int shown = -1;
    {
#ifdef TUMBAROK_X11
        std::optional<BoxNamer> namer;
        if (openWindow == nullptr) namer.emplace();
#endif
        shown = SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Tumbarok", text, openWindow);
    }
    if (shown == 0) return true;
    // SDL's box on Wayland alone is zenity's: say why none came, as nothing
    // else will. Elsewhere a display that does not answer has been told.
    if (!Named("DISPLAY") && Named("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "(no message box: %s; on Wayland without X11 a box needs the program zenity)\n",
                     SDL_GetError());
        std::fflush(stderr);
    }
    return false;
}

// "Runtime error N: <file>: <what>": a score list that is missing or cut
// short is one tmbclean makes new.
bool NamesDamagedList(std::string_view line) {
    const bool readFailed = line.starts_with("Runtime error 2: ") || line.starts_with("Runtime error 100: ");
    const std::size_t start = line.find(": ");
    if (!readFailed || start == std::string_view::npos) return false;
    const std::string_view rest = line.substr(start + 2);
    const std::string_view file = rest.substr(0, rest.find(": "));
    return file.size() == 12 && strncasecmp(file.data(), "tmb", 3) == 0 &&
           std::strchr("PpMmKkDd", file[3]) != nullptr && strncasecmp(file.data() + 4, "file.dat", 8) == 0;
}

void ShowBox(const char* line) {
    if (!WantsBox()) return;
    // The programs work in the game folder.
    char* folder = getcwd(nullptr, 0);
    ShowBoxText(RuntimeErrorBoxText(line, folder != nullptr ? folder : "").c_str());
    std::free(folder);
}

struct DesktopFiles final : FileHost {
    void AfterFatalLine(const char* line) override { ShowBox(line); }
} desktopFiles;

[[noreturn]] void EndForLostDisplay() {
    // SDL shows a message box on X11 from a child process of its own, which
    // finds the loss too: the program's own process says it, once.
    if (getpid() != programPid) _exit(DisplayLostStatus);
    static std::atomic_flag ending = ATOMIC_FLAG_INIT;
    if (ending.test_and_set()) {
        for (;;) pause();
    }
    WriteToStderr(displayLostLine);
    RemovePendingTemporary();
    _exit(DisplayLostStatus);
}

// Xlib's handler for a broken connection must not return (Xlib would exit
// with 1, the status of "cannot start"). It runs in the thread that found the
// connection broken, which draws, so no save is half done.
int OnXConnectionLost(void*) { EndForLostDisplay(); }

// Xlib as SDL loaded it, so the programs need no link to it of their own.
void WatchX11Connection() {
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

FileHost& DesktopFileHost() { return desktopFiles; }

bool PrepareVideo(const char* program, std::string* error) {
    // The process that tells of a lost display, on X11 and Wayland alike.
    programPid = getpid();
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
    WriteToStderr(line + "\n");
    ShowBox(line.c_str());
}

std::string RuntimeErrorBoxText(std::string_view line, std::string_view folder) {
    std::string text(line);
    if (!folder.empty()) text.append("\n\nGame folder: ").append(folder);
    if (NamesDamagedList(line))
        text += "\n\nThe desktop menu's \"Clean a score list\" (tumbarok --reset-list) makes the list new.";
    return text;
}

bool ShowMessageBox(const std::string& text) { return WantsBox() && ShowBoxText(text.c_str()); }

}  // namespace platform::window
