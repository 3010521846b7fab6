// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/io.hpp"
#include "game/flow/title_screen.hpp"
#include "game/program_state.hpp"
#include "platform/files/files.hpp"
#include "platform/raster/psf_font.hpp"
#include "platform/raster/text_mode_raster.hpp"
#include "platform/hosts/window/window_machine.hpp"
#include "support/temp_folder.hpp"

namespace {

using namespace platform::raster;
using platform::window::WindowMachine;
using platform::window::WindowOptions;

// The font is loaded on the first call and kept for the whole run; a failed load is kept as well,
// so later calls return null without trying the file again.
const PcFont* ConsoleFont() {
    static const std::optional<PcFont> font = LoadPsfFile(DefaultFontPath, nullptr);
    return font ? &*font : nullptr;
}

// Each test opens a real SDL window on the off-screen video driver and reads
// back what the window shows.
struct Window : ::testing::Test {
    void SetUp() override {
        // The skip returns from SetUp, so `pc` stays null and the test body is not run.
        if (ConsoleFont() == nullptr) GTEST_SKIP() << DefaultFontPath << " missing (console-data)";
        // Has to come before Open: SDL chooses its video driver when its video part starts, and a
        // later change of the variable would have no effect on this window.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string error;
        pc = WindowMachine::Open(speaker, *ConsoleFont(), options, &error);
        ASSERT_TRUE(pc) << error;
        pc->Refresh();
    }

    // The first window pixel showing picture pixel (x, y) under nearest
    // scaling.
    std::uint32_t Picture(int x, int y) {
        // Both divisions round up, because the first window pixel that maps back to picture pixel
        // x is the ceiling of x * r.w / PictureWidth. At a scale of 1.5, x = 1 gives 2: window
        // pixels 0 and 1 still show picture pixel 0. Rounding down would read the neighbouring
        // pixel.
        const auto r = pc->PictureRect();
        return pc->ShownRgb(r.x + (x * r.w + PictureWidth - 1) / PictureWidth,
                            r.y + (y * r.h + PictureHeight - 1) / PictureHeight);
    }
    // Pixel (x, y) of cell (column, row), 1-based cells.
    std::uint32_t Cell(int column, int row, int x, int y) {
        return Picture((column - 1) * CellWidth + x, (row - 1) * CellHeight + y);
    }

    // Queues the press and its release with the same key and modifiers. SDL makes no text event
    // out of a pushed key, so a test that imitates typing a letter also calls PushText.
    static void PushKey(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        event.key.keysym.mod = mod;
        SDL_PushEvent(&event);
        event.type = SDL_KEYUP;
        SDL_PushEvent(&event);
    }
    // Queues UTF-8 text as SDL delivers typed characters; the copy is cut to the event's fixed
    // buffer and stays terminated.
    static void PushText(const char* text) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        SDL_strlcpy(event.text.text, text, sizeof event.text.text);
        SDL_PushEvent(&event);
    }
    // Reads until KeyPressed says nothing is left, so one test case leaves no codes for the next.
    // An extended key takes two rounds: F1 gives 0, then 59.
    std::vector<int> Codes() {
        std::vector<int> codes;
        pc->Refresh();
        while (pc->KeyPressed()) codes.push_back(pc->ReadKey());
        return codes;
    }

    // SetUp passes these to Open, so a derived fixture has to change them in its constructor,
    // which runs earlier.
    WindowOptions options;
    platform::SilentSpeaker speaker;
    // Declared last and therefore destroyed first, while the speaker given to Open still exists.
    std::unique_ptr<WindowMachine> pc;
};

TEST_F(Window, TitleScreenShowsTheProbeCellBlueAndTheWallRedOnBlack) {
    game::ProgramState state;
    state.Language = 3;
    console::Io io(*pc, state);
    // Starts at 1 so that the 0 expected below proves the title screen's own check has set it.
    std::uint8_t sound = 1, readBackFailed = 1;
    // Queued before the call, so that the title screen finds its key waiting and returns.
    PushKey(SDLK_RETURN);
    game::TitleScreen(io, state, sound, readBackFailed);
    pc->Refresh();
    EXPECT_EQ(readBackFailed, 0);

    // (17, 3) is the top-left █ of the first letter, in colour 1.
    for (const auto& [x, y] : {std::pair{0, 0}, {4, 8}, {8, 15}}) EXPECT_EQ(Cell(17, 3, x, y), 0x0000AAu) << x << y;
    // (1, 1) is ─ of the wall: red on black, its line reaching the ninth column.
    for (int x = 0; x < CellWidth; ++x) EXPECT_EQ(Cell(1, 1, x, 7), 0xAA0000u) << x;
    // Rows 3 and 12 lie above and below the line at row 7, so they show the cell's background.
    EXPECT_EQ(Cell(1, 1, 4, 3), 0x000000u);
    EXPECT_EQ(Cell(1, 1, 4, 12), 0x000000u);
}

TEST_F(Window, KeysArriveAsTheTerminalsPcCodesOnceEach) {
    const struct {
        const char* what;
        std::function<void()> press;
        // What Codes must return, in order; an empty list means the input is dropped or used up by
        // the window itself.
        std::vector<int> codes;
    } cases[] = {
        {"Enter", [] { PushKey(SDLK_RETURN); }, {13}},
        {"keypad Enter", [] { PushKey(SDLK_KP_ENTER); }, {13}},
        {"Esc", [] { PushKey(SDLK_ESCAPE); }, {27}},
        {"Backspace", [] { PushKey(SDLK_BACKSPACE); }, {8}},
        {"Tab", [] { PushKey(SDLK_TAB); }, {9}},
        {"F1", [] { PushKey(SDLK_F1); }, {0, 59}},
        {"F10", [] { PushKey(SDLK_F10); }, {0, 68}},
        {"Up", [] { PushKey(SDLK_UP); }, {0, 72}},
        {"Del", [] { PushKey(SDLK_DELETE); }, {0, 83}},
        {"keypad 4, Num Lock off", [] { PushKey(SDLK_KP_4); }, {0, 75}},
        {"keypad 4, Num Lock on: the digit comes as text", [] { PushKey(SDLK_KP_4, KMOD_NUM); }, {}},
        {"a letter: key and text", [] { PushKey(SDLK_a); PushText("a"); }, {'a'}},
        {"the layout decides", [] { PushKey(SDLK_z); PushText("y"); }, {'y'}},
        {"accented letters", [] { PushText("é"); PushText("ñü¡"); }, {130, 164, 129, 173}},
        {"no PC code, or a control-range glyph", [] { PushText("€☺"); }, {}},
        {"Shift+Up", [] { PushKey(SDLK_UP, KMOD_LSHIFT); }, {}},
        {"Alt+x", [] { PushKey(SDLK_x, KMOD_LALT); PushText("x"); }, {}},
        {"Pause holds; the next key is swallowed", [] { PushKey(SDLK_PAUSE); PushText("x"); PushText("y"); }, {'y'}},
        {"Ctrl+S holds", [] { PushKey(SDLK_s, KMOD_LCTRL); PushKey(SDLK_UP); PushKey(SDLK_F2); }, {0, 60}},
        {"a second Pause ends the hold", [] { PushKey(SDLK_PAUSE); PushKey(SDLK_PAUSE); PushText("z"); }, {'z'}},
    };
    for (const auto& c : cases) {
        // All cases share one window, so a case that starts a hold must also end it, or the next
        // case's first key would be swallowed.
        c.press();
        EXPECT_EQ(Codes(), c.codes) << c.what;
    }
}

TEST_F(Window, FullScreenKeysSwitchAndAreNotPassedOn) {
    const auto windowed = pc->PictureRect();
    EXPECT_FALSE(pc->FullScreen());
    PushKey(SDLK_F11);
    // Codes also makes the window handle the queued key, so it has to run before FullScreen is
    // asked.
    EXPECT_EQ(Codes(), std::vector<int>{});
    EXPECT_TRUE(pc->FullScreen());
    PushKey(SDLK_RETURN, KMOD_LALT);
    EXPECT_EQ(Codes(), std::vector<int>{});
    EXPECT_FALSE(pc->FullScreen());
    // Back in the window, the picture is laid out for the window's own size
    // again (the off-screen driver, like X without a window manager, leaves
    // that to the program).
    pc->Refresh();
    const auto back = pc->PictureRect();
    EXPECT_EQ(back.x, windowed.x);
    EXPECT_EQ(back.y, windowed.y);
    EXPECT_EQ(back.w, windowed.w);
    EXPECT_EQ(back.h, windowed.h);
}

TEST_F(Window, AHoldIsTimeTheClockSeesPass) {
    const auto start = std::chrono::steady_clock::now();
    const platform::TimeOfDay before = pc->GetTime();
    PushKey(SDLK_PAUSE);
    // The key must come from another thread, since the KeyPressed call below does not return
    // during the hold. SDL_PushEvent may be called from any thread.
    std::thread later([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        PushText("q");  // ends the hold, swallowed
    });
    EXPECT_FALSE(pc->KeyPressed());
    later.join();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(290));
    const platform::TimeOfDay after = pc->GetTime();
    const int hundredths = ((after.Minute * 60 + after.Second) * 100 + after.Hundredths) -
                           ((before.Minute * 60 + before.Second) * 100 + before.Hundredths);
    // Hours are left out, so the difference is taken modulo one hour, 360000 hundredths. From
    // 59:59.90 to 00:00.20 it is 20 - 359990 = -359970, which becomes 30. The limit of 29 allows
    // for the clock's rounding to hundredths.
    EXPECT_GE((hundredths + 360000) % 360000, 29);
}

TEST_F(Window, BlinkIsShownWithoutTheGameDrawing) {
    pc->Screen().SetCell(40, 12, 219, 0x8E);  // blinking yellow block
    bool seenOn = false, seenOff = false;
    // Looks up to 40 times, 20 ms apart, and stops once both phases were seen; nothing redraws the
    // cell in between.
    for (int i = 0; i < 40 && !(seenOn && seenOff); ++i) {
        pc->Delay(20);
        const std::uint32_t rgb = Cell(40, 12, 4, 8);
        seenOn = seenOn || rgb == 0xFFFF55u;
        seenOff = seenOff || rgb == 0x000000u;
    }
    EXPECT_TRUE(seenOn);
    EXPECT_TRUE(seenOff);
}

TEST_F(Window, PictureKeepsItsShapeInAnyWindow) {
    pc->Screen().SetCell(1, 1, 219, 0x0F);
    pc->Screen().SetCell(80, 25, 219, 0x0F);
    // The largest 4:3 rectangle, centred. For 1000 x 500 the height limits it: 500 * 4 / 3 = 666
    // wide, with (1000 - 666) / 2 = 167 on the left. For 800 x 900 the width does: 600 high, 150
    // above. The last size is exactly 4:3 and has no bars.
    const struct {
        int w, h;
        WindowMachine::Rect picture;
    } sizes[] = {{1000, 500, {167, 0, 666, 500}}, {800, 900, {0, 150, 800, 600}}, {1440, 1080, {0, 0, 1440, 1080}}};
    for (const auto& s : sizes) {
        // SDL numbers windows from 1 after its video starts, so this relies on the fixture's
        // window being the first one.
        SDL_SetWindowSize(SDL_GetWindowFromID(1), s.w, s.h);
        pc->Refresh();
        const auto r = pc->PictureRect();
        EXPECT_EQ(r.x, s.picture.x) << s.w;
        EXPECT_EQ(r.y, s.picture.y) << s.w;
        EXPECT_EQ(r.w, s.picture.w) << s.w;
        EXPECT_EQ(r.h, s.picture.h) << s.w;
        // The corners of the picture are its first and last cells; the bars are black.
        EXPECT_EQ(pc->ShownRgb(r.x, r.y), 0xFFFFFFu) << s.w;
        EXPECT_EQ(pc->ShownRgb(r.x + r.w - 1, r.y + r.h - 1), 0xFFFFFFu) << s.w;
        // Without a bar on this side, r.x - 1 would lie outside the window.
        if (r.x > 0) {
            EXPECT_EQ(pc->ShownRgb(r.x - 1, r.y), 0u) << s.w;
        }
        if (r.y > 0) {
            EXPECT_EQ(pc->ShownRgb(r.x, r.y - 1), 0u) << s.w;
        }
    }
}

TEST_F(Window, ClosingEndsTheProgramAtOnce) {
    // The block runs in a child process, so the parent's window survives for the second check.
    // Exit code 3 would mean that Delay returned instead of ending the program.
    EXPECT_EXIT(
        {
            SDL_Event event{};
            event.type = SDL_QUIT;
            SDL_PushEvent(&event);
            pc->Delay(1000);
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
    // 130 is 128 + 2, the shell's status for a program ended by SIGINT.
    EXPECT_EXIT(
        {
            PushKey(SDLK_c, KMOD_LCTRL);
            pc->ReadKey();
            std::exit(3);
        },
        ::testing::ExitedWithCode(130), "");
}

TEST_F(Window, EndedFromOutsideDuringASaveLeavesNoTemporaryFile) {
    // Ctrl+C in the terminal that started the window, a logout's SIGHUP or
    // SIGTERM, or any other signal that ends a process, while a list is being
    // rewritten: the old list stays whole and the rewrite's temporary file
    // goes, as in the terminal.
    testing_support::TempFolder folder;
    testing_support::TempFolder::WriteBytes("list.dat", {1, 2, 3});
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGPIPE, SIGALRM, SIGRTMIN}) {
        // Ignored when the tests started (a background job, nohup): left so.
        struct sigaction now {};
        if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) continue;
        // The signal arrives after one record is written and before the file is closed.
        // ExitedWithCode does not accept a process killed by the signal, so the program has to
        // catch it and exit by itself, with 143 for SIGTERM (15).
        EXPECT_EXIT(
            {
                platform::RecordFile file;
                file.Create("list.dat", 1);
                const std::uint8_t byte = 9;
                file.Write(&byte);
                raise(sig);
                std::exit(3);
            },
            ::testing::ExitedWithCode(128 + sig), "")
            << sig;
        EXPECT_EQ(folder.Files(), std::vector<std::string>{"list.dat"}) << sig;
        EXPECT_EQ(testing_support::TempFolder::ReadBytes("list.dat"), (std::vector<std::uint8_t>{1, 2, 3})) << sig;
    }
}

struct SquareWindow : Window {
    SquareWindow() { options.squarePixels = true; }
};

TEST_F(SquareWindow, ShowsThePictureAtItsOwnShape) {
    const auto r = pc->PictureRect();
    // Cross-multiplied, so that the ratios are compared exactly, without a rounded division.
    EXPECT_EQ(r.w * PictureHeight, r.h * PictureWidth);
    EXPECT_EQ(r.w % PictureWidth, 0);  // a whole multiple at first
}

}  // namespace
