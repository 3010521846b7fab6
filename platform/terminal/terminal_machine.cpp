#include "platform/terminal/terminal_machine.hpp"

#include <unistd.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace platform {

// Stand-in until the curses front end lands: no drawing, keys from stdin.
TerminalMachine::TerminalMachine(Speaker& speaker) : speaker_(speaker) {}
TerminalMachine::~TerminalMachine() = default;
bool TerminalMachine::HasTerminal() { return isatty(0) && isatty(1); }
bool TerminalMachine::KeyPressed() { return false; }
std::uint8_t TerminalMachine::ReadKey() {
    unsigned char ch = 27;
    if (::read(0, &ch, 1) != 1) ch = 27;
    return ch;
}
void TerminalMachine::Sound(std::uint16_t hz) { speaker_.Sound(hz); }
void TerminalMachine::NoSound() { speaker_.NoSound(); }
TimeOfDay TerminalMachine::GetTime() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    return {static_cast<std::uint16_t>(local.tm_hour), static_cast<std::uint16_t>(local.tm_min),
            static_cast<std::uint16_t>(local.tm_sec), static_cast<std::uint16_t>(ts.tv_nsec / 10000000)};
}
void TerminalMachine::Delay(std::uint16_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace platform
