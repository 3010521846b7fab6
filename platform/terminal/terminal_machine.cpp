// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/terminal_machine.hpp"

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

#include "platform/ending_signals.hpp"
#include "platform/files.hpp"

#define NCURSES_NOMACROS
#include <curses.h>  // tiparm

namespace platform {

namespace {

constexpr std::int64_t NsPerMs = 1'000'000;
constexpr std::int64_t NsPerHundredth = 10'000'000;
constexpr std::int64_t NsPerTick = NsPerHundredth;  // resolution of GetTime's sleeps
constexpr std::int64_t NsPerSecond = 1'000'000'000;

// What the signal handlers need, set up before any handler is installed.
termios savedModes;
termios rawModes;
volatile sig_atomic_t terminalActive = 0;
char resetText[256];
std::size_t resetLength = 0;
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

// Async-signal-safe: the saved modes and the precomputed reset text.
void RestoreFromSignal() {
    if (!terminalActive) return;
    terminalActive = 0;
    tcsetattr(0, TCSANOW, &savedModes);
    WriteAll(1, resetText, resetLength);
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

void AppendReset(const char* text) {
    if (text == nullptr) return;
    const std::size_t length = std::strlen(text);
    if (resetLength + length >= sizeof resetText) return;
    std::memcpy(resetText + resetLength, text, length);
    resetLength += length;
}

// Where the renderer's frames go.
void WriteOut(void*, const char* text, std::size_t length) { WriteAll(1, text, length); }

// Set by the machine: where the cursor goes on a terminal without a
// separate screen, so the shell goes on below the picture.
char leaveText[32];

// The normal way out.
void RestoreTerminal() {
    if (!terminalActive) return;
    terminalActive = 0;
    WriteAll(1, leaveText, std::strlen(leaveText));
    WriteAll(1, resetText, resetLength);
    tcsetattr(0, TCSANOW, &savedModes);
}

void FatalCleanup() { RestoreTerminal(); }

// An exception nobody caught (out of memory under ulimit -v, no thread to
// be had): the terminal first, then one plain line, then the abort.
[[noreturn]] void OnTerminate() {
    RestoreTerminal();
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
    RestoreTerminal();
    _exit(status);
}

}  // namespace

bool TerminalMachine::HasTerminal() { return isatty(0) && isatty(1); }

TerminalMachine::TerminalMachine(Speaker& speaker) : speaker_(speaker), renderer_(WriteOut, nullptr) {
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
    CatchEndingSignals(RestoreFromSignal, false);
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

    resetLength = 0;
    AppendReset(caps_.sgr0);
    AppendReset(caps_.cnorm);
    AppendReset(caps_.rmkx);
    AppendReset(caps_.rmcup);

    rawModes = savedModes;
    rawModes.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK);
    rawModes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    rawModes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    rawModes.c_lflag |= NOFLSH;
    rawModes.c_cc[VMIN] = 0;
    rawModes.c_cc[VTIME] = 0;
    tcsetattr(0, TCSANOW, &rawModes);
    terminalActive = 1;
    SetFatalCleanup(FatalCleanup);

    renderer_.Configure(caps_, caps_.Mode());
    if (!DrawsInUtf8(codeset)) renderer_.SetGlyphs(GlyphsFor(codeset, caps_.acsc, caps_.smacs, caps_.rmacs));
    renderer_.Queue(caps_.smcup);
    renderer_.Queue(caps_.smkx);
    ReadSize();  // the first frame goes out with the first wait
    lastByteNs_ = MonotonicNs();
}

TerminalMachine::~TerminalMachine() {
    SetFatalCleanup(nullptr);
    RestoreTerminal();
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
    RestoreTerminal();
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
    tcsetattr(0, TCSANOW, &rawModes);
    terminalActive = 1;
    renderer_.Invalidate();
    renderer_.Queue(caps_.smcup);
    renderer_.Queue(caps_.smkx);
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
    if (caps_.smcup == nullptr) {
        const char* leave = tiparm(caps_.cup, rows_ - 1, 0);
        std::snprintf(leaveText, sizeof leaveText, "%s", leave != nullptr ? leave : "");
    }
}

void TerminalMachine::PumpOnce(std::int64_t timeoutNs) {
    Flush();
    const std::int64_t now = MonotonicNs();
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
    lastPumpNs_ = MonotonicNs();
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

void TerminalMachine::Pump(std::int64_t timeoutNs) {
    PumpOnce(timeoutNs);
    while (keys_.Held()) PumpOnce(-1);
}

bool TerminalMachine::KeyPressed() {
    // Right after a wait has looked at the input, looking again finds nothing
    // new; skipping that halves the wake-ups of a loop that polls the clock.
    if (!keys_.HasKey() && (inputLeft_ || MonotonicNs() - lastPumpNs_ >= NsPerMs / 2)) Pump(0);
    else Flush();
    return keys_.HasKey();
}

std::uint8_t TerminalMachine::ReadKey() {
    while (!keys_.HasKey()) Pump(-1);
    return keys_.Take();
}

void TerminalMachine::Sound(std::uint16_t hz) { speaker_.Sound(hz); }
void TerminalMachine::NoSound() { speaker_.NoSound(); }

TimeOfDay TerminalMachine::GetTime() {
    std::int64_t now = RealtimeNs();
    // A loop that keeps asking within one hundredth is polling the clock:
    // from the third reading on, sleep to the next hundredth (or until a key
    // comes) so it does not spin. Waits that know how long nothing is due
    // sleep through Idle instead and rarely get here.
    if (now / NsPerTick == lastTick_ && ++sameTickReadings_ >= 3) {
        const std::int64_t boundary = (lastTick_ + 1) * NsPerTick;
        // A waiting key ends a key-aware wait at its next look: never sleep
        // while one is there, or every key would cost up to a hundredth.
        while (now < boundary && !keys_.HasKey()) {
            Pump(boundary - now);
            now = RealtimeNs();
        }
    }
    if (now / NsPerTick != lastTick_) sameTickReadings_ = 0;
    lastTick_ = now / NsPerTick;
    return localClock_.At(now);
}

void TerminalMachine::Idle(std::uint32_t ms, bool endOnKey) {
    Flush();
    // Counted from the start of the hundredth the last reading showed, and a
    // little past the end: the reading after the sleep is then the one the
    // wait looks for, not one a few microseconds short of it.
    constexpr std::int64_t MarginNs = 200'000;
    const std::int64_t from = lastTick_ >= 0 ? lastTick_ * NsPerTick : RealtimeNs();
    const std::int64_t deadline = from + static_cast<std::int64_t>(ms) * NsPerMs + MarginNs;
    for (;;) {
        const std::int64_t left = deadline - RealtimeNs();
        if (left <= 0 || (endOnKey && keys_.HasKey())) return;
        Pump(left);
    }
}

void TerminalMachine::Delay(std::uint16_t ms) {
    Flush();
    const std::int64_t deadline = MonotonicNs() + ms * NsPerMs;
    for (;;) {
        const std::int64_t left = deadline - MonotonicNs();
        if (left <= 0) break;
        Pump(left);
    }
}

}  // namespace platform
