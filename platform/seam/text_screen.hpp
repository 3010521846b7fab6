// SPDX-License-Identifier: GPL-2.0-or-later
// The seam: the PC as the programs see it, the one interface between the game
// and the hosts.
//
// The PC's colour text screen: 80 x 25 cells of (character, attribute) bytes.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

// Attribute byte: foreground in the low four bits, background in bits 4-6,
// blink in bit 7.
class TextScreen {
public:
    static constexpr int Columns = 80;
    static constexpr int Rows = 25;
    static constexpr int Bytes = Columns * Rows * 2;

    TextScreen();

    // The game's view of the buffer, by byte offset (character at even
    // offsets, attribute after it). Offsets outside the buffer read as 0 and
    // are not written. When read-back is switched off, Peek gives back
    // zeros instead of what was written, as some display adapters did.
    std::uint8_t Peek(int offset) const;
    void Poke(int offset, std::uint8_t value);
    void SetReadsBack(bool readsBack) { readsBack_ = readsBack; }

    // What is really on the screen; column and row 1-based, absolute.
    std::uint8_t CharAt(int column, int row) const;
    std::uint8_t AttrAt(int column, int row) const;
    void SetCell(int column, int row, std::uint8_t ch, std::uint8_t attr);

    const std::array<std::uint8_t, Bytes>& Cells() const { return cells_; }
    // Raised by every change, so a front end can skip unchanged frames.
    std::uint64_t Generation() const { return generation_; }

private:
    std::array<std::uint8_t, Bytes> cells_{};
    bool readsBack_ = true;
    std::uint64_t generation_ = 0;
};

}  // namespace platform
