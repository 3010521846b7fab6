// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/hosts/window/x11_present.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

#ifdef TUMBAROK_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>
#endif

namespace platform::window {

#ifdef TUMBAROK_X11

namespace {

// Xlib gives an error handler no pointer of the caller's, so the outcome passes through this
// file-level flag.
bool attachFailed = false;
// Takes the place of Xlib's default handler, which would end the process on a refused attach.
int NoteAttachError(Display*, XErrorEvent*) {
    attachFailed = true;
    return 0;
}

}  // namespace

// On any other video driver gc_ stays null, which later makes Wrap stop early and Show return
// false.
void X11Present::Start(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL reads the version the caller was built with, so it must be filled in before the query.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    display_ = info.info.x11.display;
    window_ = info.info.x11.window;
    gc_ = XCreateGC(info.info.x11.display, info.info.x11.window, 0, nullptr);
}

// Images go first, since detaching them needs display_. The connection belongs to SDL and is not
// closed, so this must run before SDL shuts video down. A second call, from the destructor, finds
// only nulls.
void X11Present::Stop() {
    DropImage();
    if (gc_ != nullptr) XFreeGC(static_cast<Display*>(display_), static_cast<GC>(gc_));
    gc_ = nullptr;
    display_ = nullptr;
}

// Builds both images or returns false with shared_ partly filled; Wrap then calls DropImage to
// clear the remains.
bool X11Present::MakeSharedImages(void* visual, int depth, int width, int height) {
    auto* display = static_cast<Display*>(display_);
    if (XShmQueryExtension(display) == False) return false;
    for (Shared& shared : shared_) {
        auto* info = new XShmSegmentInfo{};
        XImage* image = XShmCreateImage(display, static_cast<Visual*>(visual), static_cast<unsigned>(depth), ZPixmap,
                                        nullptr, info, static_cast<unsigned>(width), static_cast<unsigned>(height));
        // Stored before the checks, so DropImage can find them after any of the early returns.
        shared.image = image;
        shared.info = info;
        if (image == nullptr) return false;
        // Sized by the image's own row length: rows of 5760 bytes and 1080 of them take 6,220,800
        // bytes.
        info->shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * image->height,
                             IPC_CREAT | 0600);
        if (info->shmid < 0) return false;
        void* memory = shmat(info->shmid, nullptr, 0);
        // shmat reports failure as -1, not null. The segment must be removed here, or it would
        // outlive the process.
        if (memory == reinterpret_cast<void*>(-1)) {
            shmctl(info->shmid, IPC_RMID, nullptr);
            info->shmid = -1;
            return false;
        }
        info->shmaddr = image->data = static_cast<char*>(memory);
        info->readOnly = False;
        // A server elsewhere cannot attach: that shows as an error, once.
        attachFailed = false;
        XErrorHandler previous = XSetErrorHandler(NoteAttachError);
        const Status attached = XShmAttach(display, info);
        // XShmAttach only queues the request; waiting here brings any error in while
        // NoteAttachError is still installed, and lets the server attach before the segment is
        // marked for removal.
        XSync(display, False);
        XSetErrorHandler(previous);
        shmctl(info->shmid, IPC_RMID, nullptr);  // goes when both sides let go
        if (attached == False || attachFailed) {
            shmdt(info->shmaddr);
            // A null shmaddr tells DropImage that nothing is left to detach.
            info->shmaddr = image->data = nullptr;
            return false;
        }
    }
    return true;
}

void X11Present::Wrap(SDL_Surface* surface) {
    DropImage();
    surface_ = surface;
    // Show copies and addresses pixels as four bytes each, so other formats are left to SDL.
    if (gc_ == nullptr || surface == nullptr || surface->format->BytesPerPixel != 4) return;
    auto* display = static_cast<Display*>(display_);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window_, &attributes) == 0 || attributes.depth < 24) return;
    if (MakeSharedImages(attributes.visual, attributes.depth, surface->w, surface->h)) return;
    DropImage();
    // DropImage has just cleared it along with the half-made images.
    surface_ = surface;
    image_ = XCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0,
                          static_cast<char*>(surface->pixels), static_cast<unsigned>(surface->w),
                          static_cast<unsigned>(surface->h), 32, surface->pitch);
}

// Copes with partly built images by testing each pointer, and leaves every field null for the next
// Wrap.
void X11Present::DropImage() {
    auto* display = static_cast<Display*>(display_);
    for (Shared& shared : shared_) {
        auto* image = static_cast<XImage*>(shared.image);
        auto* info = static_cast<XShmSegmentInfo*>(shared.info);
        if (info != nullptr && info->shmaddr != nullptr) {
            XShmDetach(display, info);
            shmdt(info->shmaddr);
        }
        if (image != nullptr) {
            image->data = nullptr;
            XDestroyImage(image);
        }
        delete info;
        shared = {};
    }
    if (image_ != nullptr) {
        auto* image = static_cast<XImage*>(image_);
        image->data = nullptr;  // the pixels stay the surface's
        XDestroyImage(image);
        image_ = nullptr;
    }
    surface_ = nullptr;
}

bool X11Present::Show(std::span<const SDL_Rect> rects) {
    auto* display = static_cast<Display*>(display_);
    // One test covers both images, because Wrap never keeps an incomplete pair.
    if (shared_[0].image != nullptr) {
        // One image a frame: every part of it is put before the next frame
        // draws into the other.
        auto* image = static_cast<XImage*>(shared_[nextShared_].image);
        nextShared_ = 1 - nextShared_;
        for (const SDL_Rect& rect : rects) {
            // Rows are copied singly because the two pitches may differ. A part at x 100, 50 wide,
            // copies 200 bytes from byte 400 of each row.
            for (int y = rect.y; y < rect.y + rect.h; ++y)
                std::memcpy(image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line + rect.x * 4,
                            static_cast<const char*>(surface_->pixels) +
                                static_cast<std::ptrdiff_t>(y) * surface_->pitch + rect.x * 4,
                            static_cast<std::size_t>(rect.w) * 4);
            // Outside these parts the image may hold older pixels, so only what was just copied is
            // put. The final False asks for no completion event.
            XShmPutImage(display, window_, static_cast<GC>(gc_), image, rect.x, rect.y, rect.x, rect.y,
                         static_cast<unsigned>(rect.w), static_cast<unsigned>(rect.h), False);
        }
    } else if (image_ != nullptr) {
        for (const SDL_Rect& rect : rects)
            XPutImage(display, window_, static_cast<GC>(gc_), static_cast<XImage*>(image_), rect.x, rect.y, rect.x,
                      rect.y, static_cast<unsigned>(rect.w), static_cast<unsigned>(rect.h));
    } else {
        // The caller then tries Wayland, and after that SDL's own update.
        return false;
    }
    XFlush(display);
    return true;
}

#else

void X11Present::Start(SDL_Window*) {}
void X11Present::Stop() {}
void X11Present::Wrap(SDL_Surface*) {}
void X11Present::DropImage() {}
bool X11Present::MakeSharedImages(void*, int, int, int) { return false; }
// Built without X11, this answer sends every frame down the caller's other paths.
bool X11Present::Show(std::span<const SDL_Rect>) { return false; }

#endif

}  // namespace platform::window
