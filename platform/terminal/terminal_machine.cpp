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

#include "platform/files.hpp"

#define NCURSES_NOMACROS
#include <curses.h>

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

std::int64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * NsPerSecond + ts.tv_nsec;
}

std::int64_t RealtimeNs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec * NsPerSecond + ts.tv_nsec;
}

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

void OnExitSignal(int sig) {
    RestoreFromSignal();
    _exit(128 + sig);
}

void OnCrashSignal(int sig) {
    RestoreFromSignal();
    raise(sig);  // SA_RESETHAND made the default action current again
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

void Install(int sig, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(sig, &action, nullptr);
}

void AppendCapability(const char* name, const char* fallback) {
    const char* text = tigetstr(name);
    if (text == nullptr || text == reinterpret_cast<const char*>(-1)) text = fallback;
    const std::size_t length = std::strlen(text);
    if (resetLength + length >= sizeof resetText) return;
    std::memcpy(resetText + resetLength, text, length);
    resetLength += length;
}

void PutCapability(const char* name) {
    const char* text = tigetstr(name);
    if (text != nullptr && text != reinterpret_cast<const char*>(-1)) putp(text);
}

// The normal way out: ncurses' own end first, then our reset on top.
void RestoreTerminal() {
    if (!terminalActive) return;
    if (!isendwin()) endwin();
    terminalActive = 0;
    WriteAll(1, resetText, resetLength);
    tcsetattr(0, TCSANOW, &savedModes);
}

void FatalCleanup() { RestoreTerminal(); }

[[noreturn]] void QuitNow(int status) {
    RestoreTerminal();
    _exit(status);
}

constexpr char TooSmallFormat[] = "Please enlarge the terminal to 80 x 25 (it is now %d x %d).";

}  // namespace

bool TerminalMachine::HasTerminal() { return isatty(0) && isatty(1); }

TerminalMachine::TerminalMachine(Speaker& speaker) : speaker_(speaker) {
    std::setlocale(LC_ALL, "");
    // The glyphs need UTF-8 output, whatever the locale says.
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");

    tcgetattr(0, &savedModes);
    if (wakePipe[0] < 0 && pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        std::perror("tumbarok: pipe");
        std::exit(1);
    }

    // Ours installed before ncurses starts, so it installs none of its own.
    for (const int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) Install(sig, OnExitSignal, 0);
    for (const int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        Install(sig, OnCrashSignal, SA_RESETHAND | SA_NODEFER);
    Install(SIGWINCH, OnResize, SA_RESTART);
    Install(SIGCONT, OnContinue, SA_RESTART);
    Install(SIGTSTP, OnStopRequest, SA_RESTART);

    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) screen = newterm("xterm", stdout, stdin);
    if (screen == nullptr) {
        std::fputs("tumbarok: cannot use this terminal (check TERM)\n", stderr);
        std::exit(1);
    }
    set_term(screen);

    resetLength = 0;
    AppendCapability("sgr0", "\033[0m");
    AppendCapability("cnorm", "\033[?25h");
    AppendCapability("rmkx", "\033[?1l\033>");
    AppendCapability("rmcup", "\033[?1049l");

    raw();
    noecho();
    nonl();
    typeahead(-1);  // we read the keyboard ourselves; ncurses must not
    intrflush(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    keypad(stdscr, TRUE);
    tcgetattr(0, &rawModes);
    rawModes.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    rawModes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    rawModes.c_cc[VMIN] = 0;
    rawModes.c_cc[VTIME] = 0;
    tcsetattr(0, TCSANOW, &rawModes);
    def_prog_mode();
    terminalActive = 1;
    SetFatalCleanup(FatalCleanup);

    SetupColours();
    getmaxyx(stdscr, rows_, columns_);
    lastByteNs_ = MonotonicNs();
    redrawAll_ = true;
}

TerminalMachine::~TerminalMachine() {
    SetFatalCleanup(nullptr);
    RestoreTerminal();
    for (const int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGWINCH,
                          SIGCONT, SIGTSTP})
        Install(sig, SIG_DFL, 0);
    if (SCREEN* screen = set_term(nullptr); screen != nullptr) delscreen(screen);
}

void TerminalMachine::SetupColours() {
    colourMode_ = ColourMode::Mono;
    if (!has_colors() || start_color() == ERR) return;
    if (COLORS >= 256 && COLOR_PAIRS > 128) colourMode_ = ColourMode::Xterm256;
    else if (COLORS >= 16 && COLOR_PAIRS > 128) colourMode_ = ColourMode::Ansi16;
    else if (COLORS >= 8 && COLOR_PAIRS >= 64) colourMode_ = ColourMode::Ansi8;
    else return;

    if (colourMode_ == ColourMode::Ansi8) {
        // 64 pairs, and pair 0 cannot be set: it becomes light grey on black
        // (the commonest), and black on black takes its place.
        assume_default_colors(COLOR_WHITE, COLOR_BLACK);
        for (int bg = 0; bg < 8; ++bg)
            for (int fg = 0; fg < 8; ++fg) {
                const CellLook look = LookOf(static_cast<std::uint8_t>(fg | bg << 4), colourMode_);
                const short pair = PairOf(static_cast<std::uint8_t>(fg | bg << 4));
                if (pair != 0) init_pair(pair, static_cast<short>(look.foreground), static_cast<short>(look.background));
            }
        return;
    }
    for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 16; ++fg) {
            const auto attr = static_cast<std::uint8_t>(fg | bg << 4);
            const CellLook look = LookOf(attr, colourMode_);
            init_pair(PairOf(attr), static_cast<short>(look.foreground), static_cast<short>(look.background));
        }
}

short TerminalMachine::PairOf(std::uint8_t attr) const {
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 0x07;
    switch (colourMode_) {
    case ColourMode::Xterm256:
    case ColourMode::Ansi16: return static_cast<short>(1 + fg + 16 * bg);
    case ColourMode::Ansi8: {
        const int pair = (fg & 7) + 8 * bg;
        if (pair == 7) return 0;
        if (pair == 0) return 7;
        return static_cast<short>(pair);
    }
    case ColourMode::Mono: break;
    }
    return 0;
}

void TerminalMachine::DrawCell(int column, int row) {
    const std::uint8_t ch = Screen().CharAt(column, row);
    const std::uint8_t attr = Screen().AttrAt(column, row);
    const CellLook look = LookOf(attr, colourMode_);
    attr_t attrs = A_NORMAL;
    if (look.bold) attrs |= A_BOLD;
    if (look.blink) attrs |= A_BLINK;
    if (look.reverse) attrs |= A_REVERSE;
    wchar_t text[2] = {static_cast<wchar_t>(Cp437[ch]), L'\0'};
    cchar_t cell;
    setcchar(&cell, text, attrs, PairOf(attr), nullptr);
    const int y = (rows_ - TextScreen::Rows) / 2 + row - 1;
    const int x = (columns_ - TextScreen::Columns) / 2 + column - 1;
    mvwadd_wch(stdscr, y, x, &cell);  // ERR at the terminal's last cell is harmless
}

void TerminalMachine::DrawTooSmall() {
    wbkgdset(stdscr, ' ');
    werase(stdscr);
    char text[128];
    std::snprintf(text, sizeof text, TooSmallFormat, columns_, rows_);
    // Word-wrapped into the width there is, centred.
    const char* lines[16];
    int lengths[16];
    int count = 0;
    const char* p = text;
    while (*p != '\0' && count < 16) {
        int length = static_cast<int>(std::strlen(p));
        if (length > columns_) {
            int cut = columns_;
            while (cut > 0 && p[cut] != ' ') --cut;
            length = cut > 0 ? cut : columns_;
        }
        lines[count] = p;
        lengths[count] = length;
        ++count;
        p += length;
        while (*p == ' ') ++p;
    }
    const int top = rows_ > count ? (rows_ - count) / 2 : 0;
    for (int i = 0; i < count && top + i < rows_; ++i)
        mvwaddnstr(stdscr, top + i, columns_ > lengths[i] ? (columns_ - lengths[i]) / 2 : 0, lines[i], lengths[i]);
}

void TerminalMachine::Flush() {
    const TextScreen& screen = Screen();
    TextConsole& console = Console();
    const int cursorColumn = console.CursorColumn();
    const int cursorRow = console.CursorRow();
    if (!redrawAll_ && screen.Generation() == shownGeneration_ && cursorColumn == shownCursorColumn_ &&
        cursorRow == shownCursorRow_)
        return;

    const bool fits = rows_ >= TextScreen::Rows && columns_ >= TextScreen::Columns;
    int wantCursor = 0;
    if (!fits) {
        if (redrawAll_) DrawTooSmall();
    } else {
        if (redrawAll_) {
            wbkgdset(stdscr, static_cast<chtype>(' ') | static_cast<chtype>(COLOR_PAIR(PairOf(0x07))));
            werase(stdscr);
        }
        const auto& cells = screen.Cells();
        for (int row = 1; row <= TextScreen::Rows; ++row)
            for (int column = 1; column <= TextScreen::Columns; ++column) {
                const std::size_t at = static_cast<std::size_t>(((row - 1) * TextScreen::Columns + column - 1) * 2);
                if (redrawAll_ || cells[at] != shown_[at] || cells[at + 1] != shown_[at + 1]) DrawCell(column, row);
            }
        shown_ = cells;
        // The PC's cursor is seen only where the cell's colours differ.
        if (cursorColumn >= 1 && cursorColumn <= TextScreen::Columns && cursorRow >= 1 &&
            cursorRow <= TextScreen::Rows) {
            const std::uint8_t attr = screen.AttrAt(cursorColumn, cursorRow);
            wantCursor = (attr & 0x0F) != ((attr >> 4) & 0x07) ? 1 : 0;
            wmove(stdscr, (rows_ - TextScreen::Rows) / 2 + cursorRow - 1,
                  (columns_ - TextScreen::Columns) / 2 + cursorColumn - 1);
        }
    }
    if (wantCursor != cursorVisible_) {
        curs_set(wantCursor);
        cursorVisible_ = wantCursor;
    }
    wrefresh(stdscr);
    redrawAll_ = false;
    shownGeneration_ = screen.Generation();
    shownCursorColumn_ = cursorColumn;
    shownCursorRow_ = cursorRow;
}

void TerminalMachine::Enqueue(std::uint8_t code) {
    if (keyCount_ == keys_.size()) return;
    keys_[(keyHead_ + keyCount_) % keys_.size()] = code;
    ++keyCount_;
}

void TerminalMachine::HandleEvents() {
    KeyEvent event;
    while (decoder_.Next(event)) {
        switch (event.kind) {
        case KeyEvent::Interrupt: QuitNow(130);
        case KeyEvent::Suspend: Suspend(); break;
        case KeyEvent::Hold:
            held_ = !held_;  // a second Pause is the key that ends the hold
            break;
        case KeyEvent::Code:
        case KeyEvent::Extended:
            if (held_) {
                held_ = false;  // the key that ends a hold is swallowed
            } else if (keyCount_ + (event.kind == KeyEvent::Extended ? 2 : 1) <= keys_.size()) {
                if (event.kind == KeyEvent::Extended) Enqueue(0);
                Enqueue(event.code);
            }
            break;
        }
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
    Install(SIGTSTP, SIG_DFL, 0);
    raise(SIGTSTP);
    // ... stopped until SIGCONT ...
    Install(SIGTSTP, OnStopRequest, SA_RESTART);
    continued = 0;
    Resume();
}

void TerminalMachine::Resume() {
    // The shell may have changed the modes while we were away; set them all
    // again and draw everything, so nothing typed next is lost or garbled.
    tcsetattr(0, TCSANOW, &rawModes);
    if (isendwin()) wrefresh(stdscr);  // ncurses re-enters its screen
    PutCapability("smcup");
    keypad(stdscr, TRUE);
    PutCapability("smkx");
    terminalActive = 1;
    cursorVisible_ = -1;
    clearok(curscr, TRUE);
    Resize();
}

void TerminalMachine::Resize() {
    winsize size{};
    if (ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        resizeterm(size.ws_row, size.ws_col);
    }
    getmaxyx(stdscr, rows_, columns_);
    redrawAll_ = true;
    Flush();
}

void TerminalMachine::PumpOnce(std::int64_t timeoutNs) {
    Flush();
    const std::int64_t now = MonotonicNs();
    const int quietNeeded = decoder_.QuietNeededMs();
    if (quietNeeded >= 0) {
        const std::int64_t untilQuiet = lastByteNs_ + quietNeeded * NsPerMs - now;
        if (timeoutNs < 0 || untilQuiet < timeoutNs) timeoutNs = untilQuiet > 0 ? untilQuiet : 0;
    }
    pollfd fds[2] = {{0, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
    timespec wait{};
    if (timeoutNs >= 0) {
        wait.tv_sec = static_cast<time_t>(timeoutNs / NsPerSecond);
        wait.tv_nsec = static_cast<long>(timeoutNs % NsPerSecond);
    }
    const int ready = ppoll(fds, 2, timeoutNs >= 0 ? &wait : nullptr, nullptr);
    lastPumpNs_ = MonotonicNs();
    if (ready > 0 && fds[1].revents != 0) HandleSignals();
    if (ready > 0 && fds[0].revents != 0) {
        std::uint8_t bytes[256];
        const ssize_t n = ::read(0, bytes, sizeof bytes);
        if (n > 0) {
            for (ssize_t i = 0; i < n; ++i) decoder_.Feed(bytes[i]);
            lastByteNs_ = MonotonicNs();
        } else if ((n == 0 || (errno != EINTR && errno != EAGAIN)) &&
                   (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            QuitNow(128 + SIGHUP);  // the terminal is gone
        }
    }
    if (decoder_.QuietNeededMs() >= 0)
        decoder_.QuietFor(static_cast<int>((MonotonicNs() - lastByteNs_) / NsPerMs));
    HandleEvents();
}

void TerminalMachine::Pump(std::int64_t timeoutNs) {
    PumpOnce(timeoutNs);
    while (held_) PumpOnce(-1);
}

bool TerminalMachine::KeyPressed() {
    // Right after a wait has looked at the input, looking again finds nothing
    // new; skipping that halves the wake-ups of a loop that polls the clock.
    if (keyCount_ == 0 && MonotonicNs() - lastPumpNs_ >= NsPerMs / 2) Pump(0);
    else Flush();
    return keyCount_ > 0;
}

std::uint8_t TerminalMachine::ReadKey() {
    while (keyCount_ == 0) Pump(-1);
    const std::uint8_t code = keys_[keyHead_];
    keyHead_ = (keyHead_ + 1) % keys_.size();
    --keyCount_;
    return code;
}

void TerminalMachine::Sound(std::uint16_t hz) { speaker_.Sound(hz); }
void TerminalMachine::NoSound() { speaker_.NoSound(); }

TimeOfDay TerminalMachine::GetTime() {
    std::int64_t now = RealtimeNs();
    // Asked again within the same hundredth: sleep to the next one (or until
    // a key comes), so a loop that polls the clock does not spin. Waits that
    // know how long nothing is due sleep through Idle instead.
    if (now / NsPerTick == lastTick_) {
        const std::int64_t boundary = (lastTick_ + 1) * NsPerTick;
        const std::size_t keysBefore = keyCount_;
        while (now < boundary && keyCount_ == keysBefore) {
            Pump(boundary - now);
            now = RealtimeNs();
        }
    }
    lastTick_ = now / NsPerTick;
    const time_t seconds = static_cast<time_t>(now / NsPerSecond);
    tm local{};
    localtime_r(&seconds, &local);
    return {static_cast<std::uint16_t>(local.tm_hour), static_cast<std::uint16_t>(local.tm_min),
            static_cast<std::uint16_t>(local.tm_sec),
            static_cast<std::uint16_t>(now % NsPerSecond / NsPerHundredth)};
}

void TerminalMachine::Idle(std::uint32_t ms, bool endOnKey) {
    Flush();
    const std::int64_t deadline = MonotonicNs() + static_cast<std::int64_t>(ms) * NsPerMs;
    for (;;) {
        const std::int64_t left = deadline - MonotonicNs();
        if (left <= 0 || (endOnKey && keyCount_ > 0)) return;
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
