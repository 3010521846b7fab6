// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/window/x11_present.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

#ifdef TUMBAROK_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace platform::window {

#ifdef TUMBAROK_X11

// Puts parts of an SDL surface on an X11 window straight through Xlib. Start keeps the display,
// the window and a graphics context; Wrap then lays an XImage over the surface's own pixels, and
// Show sends a rectangle out of it. When either of the first two finds something it cannot use, no
// image is made and Show returns false, which leaves the frame to SDL.
void X11Present::Start(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    display_ = info.info.x11.display;
    window_ = info.info.x11.window;
    gc_ = XCreateGC(info.info.x11.display, info.info.x11.window, 0, nullptr);
}

// The destructor calls this too; the null checks let a second call do nothing. The display must
// still be open here, since XFreeGC uses it.
void X11Present::Stop() {
    DropImage();
    if (gc_ != nullptr) XFreeGC(static_cast<Display*>(display_), static_cast<GC>(gc_));
    gc_ = nullptr;
    display_ = nullptr;
}

void X11Present::Wrap(SDL_Surface* surface) {
    DropImage();
    if (gc_ == nullptr || surface == nullptr || surface->format->BytesPerPixel != 4) return;
    auto* display = static_cast<Display*>(display_);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window_, &attributes) == 0 || attributes.depth < 24) return;
    image_ = XCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0,
                          static_cast<char*>(surface->pixels), static_cast<unsigned>(surface->w),
                          static_cast<unsigned>(surface->h), 32, surface->pitch);
}

void X11Present::DropImage() {
    if (image_ == nullptr) return;
    auto* image = static_cast<XImage*>(image_);
    // XDestroyImage frees the data along with the image, unless the pointer is null.
    image->data = nullptr;  // the pixels stay the surface's
    XDestroyImage(image);
    image_ = nullptr;
}

bool X11Present::Show(const SDL_Rect& rect) {
    if (image_ == nullptr) return false;
    auto* display = static_cast<Display*>(display_);
    XPutImage(display, window_, static_cast<GC>(gc_), static_cast<XImage*>(image_), rect.x, rect.y, rect.x, rect.y,
              static_cast<unsigned>(rect.w), static_cast<unsigned>(rect.h));
    // Xlib buffers requests, so without the flush a frame could wait there for a later call.
    XFlush(display);
    return true;
}

#else

void X11Present::Start(SDL_Window*) {}
void X11Present::Stop() {}
void X11Present::Wrap(SDL_Surface*) {}
void X11Present::DropImage() {}
bool X11Present::Show(const SDL_Rect&) { return false; }

#endif

}  // namespace platform::window
