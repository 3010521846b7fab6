// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/hosts/terminal/terminal_machine.hpp"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <new>
#include <optional>

#include "platform/process/ending_signals.hpp"
#include "platform/files/files.hpp"

#define NCURSES_NOMACROS
#include <curses.h>  // tiparm

namespace platform {

namespace {

using pc_core::NsPerMs;
constexpr std::int64_t NsPerSecond = 1'000'000'000;

// What the signal handlers need, set up before any handler is installed.
termios savedModes;
termios rawModes;
int wakePipe[2] = {-1, -1};
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t stopRequested = 0;

void WriteAll(int fd, const char* text, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, text, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        length -= static_cast<std::size_t>(n);
    }
}

// A terminal text kept in a buffer of its own, so a signal handler can write it.
struct StepText {
    char text[96] = {};
    std::size_t length = 0;
    void Set(const char* a, const char* b = nullptr) {
        length = 0;
        for (const char* part : {a, b}) {
            if (part == nullptr) continue;
            const std::size_t n = std::strlen(part);
            if (length + n >= sizeof text) continue;
            std::memcpy(text + length, part, n);
            length += n;
        }
    }
    void Write() const { WriteAll(1, text, length); }
};
StepText enterScreen, leaveScreen, enterKeypad, leaveKeypad, plainLook;

// The terminal's set-up, step by step, each with its undo. Every way out
// (the end, a fatal error, a signal, a suspension, a crash) undoes the steps
// done so far in reverse order; the undos are async-signal-safe.
struct SetUpStep {
    void (*apply)();
    void (*undo)();
};
constexpr SetUpStep SetUpSteps[] = {
    {[] { tcsetattr(0, TCSANOW, &rawModes); }, [] { tcsetattr(0, TCSANOW, &savedModes); }},
    {[] { enterScreen.Write(); }, [] { leaveScreen.Write(); }},
    {[] { enterKeypad.Write(); }, [] { leaveKeypad.Write(); }},
    // The picture's colours and hidden cursor are the renderer's; the undo
    // gives the plain ones back.
    {[] {}, [] { plainLook.Write(); }},
};
constexpr sig_atomic_t StepCount = sizeof SetUpSteps / sizeof SetUpSteps[0];
volatile sig_atomic_t stepsDone = 0;

void SetUpTerminal() {
    while (stepsDone < StepCount) {
        SetUpSteps[stepsDone].apply();
        stepsDone = stepsDone + 1;
    }
}

// Async-signal-safe. A step is counted undone before its undo runs, so a
// signal in the middle never undoes a step twice.
void UndoTerminal() {
    while (stepsDone > 0) {
        const sig_atomic_t step = stepsDone - 1;
        stepsDone = step;
        SetUpSteps[step].undo();
    }
}

void Wake() {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakePipe[1], &byte, 1);
    errno = saved;
}

void OnResize(int) {
    resized = 1;
    Wake();
}

void OnContinue(int) {
    continued = 1;
    Wake();
}

// A stop from outside (kill -TSTP) is carried out at the next wait, where the
// terminal can be given back properly.
void OnStopRequest(int) {
    stopRequested = 1;
    Wake();
}

// Where the renderer's frames go.
void WriteOut(void*, const char* text, std::size_t length) { WriteAll(1, text, length); }

// A fatal file error restores the terminal before its line.
struct TerminalFiles final : FileHost {
    void BeforeFatalLine() override { UndoTerminal(); }
} terminalFiles;
std::optional<FileHostScope> terminalFilesHandedOver;

// An exception nobody caught (out of memory under ulimit -v, no thread to
// be had): the terminal first, then one plain line, then the abort.
[[noreturn]] void OnTerminate() {
    UndoTerminal();
    const char* what = "an unexpected error";
    try {
        if (const std::exception_ptr current = std::current_exception()) std::rethrow_exception(current);
    } catch (const std::bad_alloc&) {
        what = "out of memory (see ulimit -v)";
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    std::fprintf(stderr, "tumbarok: stopped: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

[[noreturn]] void QuitNow(int status) {
    UndoTerminal();
    _exit(status);
}

}  // namespace

bool TerminalMachine::HasTerminal() { return isatty(0) && isatty(1); }

TerminalMachine::TerminalMachine(Speaker& speaker)
    : speaker_(speaker), keys_(Keys()), renderer_(WriteOut, nullptr) {
    std::setlocale(LC_ALL, "");
    // The terminal's character set decides how glyphs are written; inside,
    // the program works in UTF-8 whatever the locale says.
    char codeset[64];
    std::snprintf(codeset, sizeof codeset, "%s", nl_langinfo(CODESET));
    if (std::strcmp(codeset, "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");

    tcgetattr(0, &savedModes);
    if (wakePipe[0] < 0 && pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        std::perror("tumbarok: pipe");
        std::exit(1);
    }

    // Installed before the terminal is taken over, so every way out restores it.
    CatchEndingSignals(UndoTerminal, false);
    std::set_terminate(OnTerminate);
    SetSignalHandler(SIGWINCH, OnResize, SA_RESTART);
    SetSignalHandler(SIGCONT, OnContinue, SA_RESTART);
    SetSignalHandler(SIGTSTP, OnStopRequest, SA_RESTART);

    if (!TerminalCaps::Load(nullptr, caps_) && !TerminalCaps::Load("xterm", caps_)) {
        // Not the terminal's fault when no file can be opened at all.
        const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int err = errno;
        if (probe >= 0) ::close(probe);
        if (probe < 0 && (err == EMFILE || err == ENFILE))
            std::fprintf(stderr, "tumbarok: cannot read the terminal description: %s (see ulimit -n)\n", std::strerror(err));
        else
            std::fputs("tumbarok: cannot use this terminal (check TERM)\n", stderr);
        std::exit(1);
    }

    rawModes = savedModes;
    rawModes.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK);
    rawModes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    rawModes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    rawModes.c_lflag |= NOFLSH;
    rawModes.c_cc[VMIN] = 0;
    rawModes.c_cc[VTIME] = 0;
    enterScreen.Set(caps_.smcup);
    enterKeypad.Set(caps_.smkx);
    leaveKeypad.Set(caps_.rmkx);
    plainLook.Set(caps_.sgr0, caps_.cnorm);
    leaveScreen.Set(caps_.rmcup);  // ReadSize says where the cursor goes without one
    SetUpTerminal();
    terminalFilesHandedOver.emplace(terminalFiles);

    renderer_.Configure(caps_, caps_.Mode());
    if (!DrawsInUtf8(codeset)) renderer_.SetGlyphs(GlyphsFor(codeset, caps_.acsc, caps_.smacs, caps_.rmacs));
    ReadSize();
    lastByteNs_ = MonotonicNs();
    StartClock();  // the first frame goes out with the first wait
}

TerminalMachine::~TerminalMachine() {
    terminalFilesHandedOver.reset();
    UndoTerminal();
    ReleaseEndingSignals();
    for (const int sig : {SIGWINCH, SIGCONT, SIGTSTP}) SetSignalHandler(sig, SIG_DFL, 0);
    TerminalCaps::Unload();
}

void TerminalMachine::Flush() {
    TextConsole& console = Console();
    renderer_.Frame(Screen(), console.CursorColumn(), console.CursorRow());
}

void TerminalMachine::FeedKeys(const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        KeyEvent::Kind control = KeyEvent::Code;
        const std::size_t used = keys_.Feed(bytes, count, control);
        bytes += used;
        count -= used;
        if (control == KeyEvent::Interrupt) QuitNow(130);
        if (control == KeyEvent::Suspend) Suspend();
    }
}

void TerminalMachine::HandleSignals() {
    char drain[64];
    while (::read(wakePipe[0], drain, sizeof drain) > 0) {
    }
    if (stopRequested) {
        stopRequested = 0;
        Suspend();
    }
    if (continued) {
        continued = 0;
        Resume();
    }
    if (resized) {
        resized = 0;
        Resize();
    }
}

void TerminalMachine::Suspend() {
    Flush();
    UndoTerminal();
    SetSignalHandler(SIGTSTP, SIG_DFL, 0);
    raise(SIGTSTP);
    // ... stopped until SIGCONT ...
    SetSignalHandler(SIGTSTP, OnStopRequest, SA_RESTART);
    continued = 0;
    Resume();
}

void TerminalMachine::Resume() {
    // The shell may have changed the modes while we were away; set them all
    // again and draw everything, so nothing typed next is lost or garbled.
    SetUpTerminal();
    renderer_.Invalidate();
    Resize();
}

void TerminalMachine::Resize() {
    ReadSize();
    Flush();
}

void TerminalMachine::ReadSize() {
    winsize size{};
    if (ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        rows_ = size.ws_row;
        columns_ = size.ws_col;
    } else if (rows_ == 0) {
        rows_ = TextScreen::Rows;
        columns_ = TextScreen::Columns;
    }
    renderer_.SetSize(rows_, columns_);
    // Without a separate screen the shell goes on below the picture.
    if (caps_.smcup == nullptr) leaveScreen.Set(tiparm(caps_.cup, rows_ - 1, 0));
    else leaveScreen.Set(caps_.rmcup);
}

void TerminalMachine::HostWait(std::int64_t deadlineNs, bool) {
    const std::int64_t now = MonotonicNs();
    std::int64_t timeoutNs = deadlineNs < 0 ? -1 : (deadlineNs > now ? deadlineNs - now : 0);
    const int quietNeeded = keys_.QuietNeededMs();
    if (quietNeeded >= 0) {
        const std::int64_t untilQuiet = lastByteNs_ + quietNeeded * NsPerMs - now;
        if (timeoutNs < 0 || untilQuiet < timeoutNs) timeoutNs = untilQuiet > 0 ? untilQuiet : 0;
    }
    // Input the key ring cannot take yet stays in the kernel.
    const std::size_t budget = keys_.Budget(now / NsPerMs);
    if (budget == 0) {
        const std::int64_t untilDrain = keys_.MsUntilDrain(now / NsPerMs) * NsPerMs;
        if (untilDrain >= 0 && (timeoutNs < 0 || untilDrain < timeoutNs)) timeoutNs = untilDrain;
    }
    pollfd fds[2] = {{budget > 0 ? 0 : -1, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
    timespec wait{};
    if (timeoutNs >= 0) {
        wait.tv_sec = static_cast<time_t>(timeoutNs / NsPerSecond);
        wait.tv_nsec = static_cast<long>(timeoutNs % NsPerSecond);
    }
    const int ready = ppoll(fds, 2, timeoutNs >= 0 ? &wait : nullptr, nullptr);
    if (ready > 0 && fds[1].revents != 0) HandleSignals();
    inputLeft_ = false;
    if (ready > 0 && fds[0].revents != 0) {
        std::uint8_t bytes[KeyReader::ReadMax];
        const ssize_t n = ::read(0, bytes, budget);
        if (n > 0) {
            lastByteNs_ = MonotonicNs();
            inputLeft_ = static_cast<std::size_t>(n) == budget;
            FeedKeys(bytes, static_cast<std::size_t>(n));
        } else if ((n == 0 || (errno != EINTR && errno != EAGAIN)) &&
                   (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            QuitNow(128 + SIGHUP);  // the terminal is gone
        }
    }
    if (keys_.QuietNeededMs() >= 0) keys_.QuietFor(static_cast<int>((MonotonicNs() - lastByteNs_) / NsPerMs));
}

std::int64_t TerminalMachine::HostDayNs() { return localClock_.DayNs(RealtimeNs()); }

std::uint64_t TerminalMachine::HostPresent(std::uint64_t) {
    Flush();
    return 0;  // the terminal blinks by itself
}

void TerminalMachine::HostSound(std::uint16_t hz, std::int64_t) {
    if (hz == 0) speaker_.NoSound();
    else speaker_.Sound(hz);
}

}  // namespace platform
