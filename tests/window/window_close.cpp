// SPDX-License-Identifier: GPL-2.0-or-later
#include "window/window_close.hpp"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdlib>

// Asks the program that owns a window to close it, by sending a WM_DELETE_WINDOW client message
// over a connection of its own. A missing library, function or display gives false. True says only
// that the message was sent, not that the window is gone.
bool AskWindowToClose(const std::string& display, const std::string& window) {
    // Xlib is loaded here rather than linked: the tests need it for this alone.
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (xlib == nullptr) return false;
    const auto open = reinterpret_cast<decltype(&XOpenDisplay)>(dlsym(xlib, "XOpenDisplay"));
    const auto atom = reinterpret_cast<decltype(&XInternAtom)>(dlsym(xlib, "XInternAtom"));
    const auto send = reinterpret_cast<decltype(&XSendEvent)>(dlsym(xlib, "XSendEvent"));
    const auto close = reinterpret_cast<decltype(&XCloseDisplay)>(dlsym(xlib, "XCloseDisplay"));
    if (open == nullptr || atom == nullptr || send == nullptr || close == nullptr) return false;
    Display* server = open(display.c_str());
    if (server == nullptr) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    // Base 0 takes a decimal id as well as one with 0x.
    event.xclient.window = std::strtoul(window.c_str(), nullptr, 0);
    event.xclient.message_type = atom(server, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(atom(server, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask, the event goes to the client that created the window.
    const bool sent = send(server, event.xclient.window, False, NoEventMask, &event) != 0;
    close(server);  // flushes
    return sent;
}
