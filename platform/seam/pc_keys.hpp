// SPDX-License-Identifier: GPL-2.0-or-later
// The seam: the PC as the programs see it, the one interface between the game
// and the hosts.
//
// The PC's key codes: what a key gives when it is read. A key without a
// character gives 0 and then its scan code; the scan codes share their values
// with characters (F1 is ';', Down is 'P'). Every front end's key table, and
// the page's, mirrors these.
#pragma once

#include <cstdint>

namespace platform {

namespace ScanCode {
inline constexpr std::uint8_t Extended = 0;  // the code before a scan code
inline constexpr std::uint8_t F1 = 59;
inline constexpr std::uint8_t F2 = 60;
inline constexpr std::uint8_t F3 = 61;
inline constexpr std::uint8_t F4 = 62;
inline constexpr std::uint8_t F5 = 63;
inline constexpr std::uint8_t F6 = 64;
inline constexpr std::uint8_t F7 = 65;
inline constexpr std::uint8_t F8 = 66;
inline constexpr std::uint8_t F9 = 67;
inline constexpr std::uint8_t F10 = 68;
inline constexpr std::uint8_t Home = 71;
inline constexpr std::uint8_t Up = 72;
inline constexpr std::uint8_t PgUp = 73;
inline constexpr std::uint8_t Left = 75;
inline constexpr std::uint8_t Right = 77;
inline constexpr std::uint8_t End = 79;
inline constexpr std::uint8_t Down = 80;
inline constexpr std::uint8_t PgDn = 81;
inline constexpr std::uint8_t Ins = 82;
inline constexpr std::uint8_t Del = 83;

// F1 to F10 are numbered in a row: Fn(1) is F1.
constexpr std::uint8_t Fn(int n) { return static_cast<std::uint8_t>(F1 + n - 1); }
}  // namespace ScanCode

// The control keys' codes (ASCII's).
namespace ControlCode {
inline constexpr std::uint8_t Backspace = 8;
inline constexpr std::uint8_t Tab = 9;
inline constexpr std::uint8_t Enter = 13;
inline constexpr std::uint8_t Esc = 27;
}  // namespace ControlCode

}  // namespace platform
