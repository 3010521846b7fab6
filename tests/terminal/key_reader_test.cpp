// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/hosts/terminal/key_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using platform::KeyEvent;
using platform::KeyReader;

// The terminal side: bytes typed but not read yet wait in the kernel.
struct Terminal {
    platform::pc_core::KeyRing ring;
    KeyReader reader{ring};
    std::string kernel;
    std::int64_t nowMs = 1000;
    int interrupts = 0;

    // One wake-up of the machine: read what the budget allows, feed it.
    void Pump() {
        const std::size_t n = std::min(reader.Budget(nowMs), kernel.size());
        std::size_t done = 0;
        while (done < n) {
            KeyEvent::Kind control = KeyEvent::Code;
            done += reader.Feed(reinterpret_cast<const std::uint8_t*>(kernel.data()) + done, n - done, control);
            if (control == KeyEvent::Interrupt) ++interrupts;
        }
        kernel.erase(0, n);
        reader.QuietFor(100);
    }
    // The program reads every key as it comes (as a screen waiting for keys).
    std::vector<int> ReadAll() {
        std::vector<int> codes;
        for (int guard = 0; guard < 100000 && (!kernel.empty() || ring.HasKey()); ++guard) {
            if (!ring.HasKey()) Pump();
            while (ring.HasKey()) codes.push_back(ring.Take());
            ++nowMs;
        }
        return codes;
    }
};

std::string Times(const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

// While the program reads, no key of a burst is lost, however long it is:
// what the ring cannot take waits in the kernel.
TEST(KeyReader, ABurstReachesTheReadingProgramWhole) {
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t codes;  // how many codes the program gets
        std::vector<int> tail;
    };
    const Case cases[] = {
        {"63 refused keys, 5, Enter", Times("a", 63) + "5\r", 65, {'5', 13}},
        {"5000 letters then x", Times("q", 5000) + "x", 5001, {'q', 'x'}},
        {"10000 arrows then Esc", Times("\x1b[D", 10000) + "\x1b", 20001, {0, 75, 27}},
        {"Esc Esc Enter, the most keys a byte makes", Times("\x1b\x1b\r", 400) + "z", 1201, {27, 27, 13, 'z'}},
    };
    for (const Case& c : cases) {
        Terminal t;
        t.kernel = c.bytes;
        const std::vector<int> codes = t.ReadAll();
        EXPECT_EQ(codes.size(), c.codes) << c.name;
        ASSERT_GE(codes.size(), c.tail.size()) << c.name;
        EXPECT_EQ(std::vector<int>(codes.end() - static_cast<long>(c.tail.size()), codes.end()), c.tail) << c.name;
    }
}

// A program busy elsewhere: the ring fills, the rest waits in the kernel;
// once the ring has stood full for a while the input is read anyway (Ctrl+C
// must still act), and the keys that find no room are dropped, but never
// the last one.
TEST(KeyReader, WhileNobodyReadsTheRingKeepsTheFirstKeysAndTheLast) {
    Terminal t;
    t.kernel = Times("a", 1000) + "\x1b[A";
    for (int i = 0; i < 20; ++i) t.Pump();
    EXPECT_EQ(t.reader.Budget(t.nowMs), 0u) << "the ring is full";
    EXPECT_FALSE(t.kernel.empty()) << "input left in the kernel";
    EXPECT_EQ(t.reader.MsUntilDrain(t.nowMs), KeyReader::DrainAfterMs);
    t.nowMs += KeyReader::DrainAfterMs;
    t.kernel += "\x03";
    for (int i = 0; i < 20; ++i) t.Pump();
    EXPECT_TRUE(t.kernel.empty());
    EXPECT_EQ(t.interrupts, 1);

    std::vector<int> codes;
    while (t.ring.HasKey()) codes.push_back(t.ring.Take());
    ASSERT_EQ(codes.size(), KeyReader::Capacity + 1);  // the Up arrow is two codes
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 'a'), static_cast<long>(KeyReader::Capacity - 1));
    EXPECT_EQ(codes[codes.size() - 2], 0);
    EXPECT_EQ(codes.back(), 72);
}

// The hold swallows the key that ends it, and nothing is read past that
// key that the ring could not take.
TEST(KeyReader, TheKeyThatEndsAHoldIsSwallowed) {
    Terminal t;
    t.kernel = "a\x13" "bc\x1bOP";  // a, Ctrl+S, b ends the hold, c, F1
    t.Pump();
    EXPECT_FALSE(t.ring.Held());
    std::vector<int> codes;
    while (t.ring.HasKey()) codes.push_back(t.ring.Take());
    EXPECT_EQ(codes, (std::vector<int>{'a', 'c', 0, 59}));

    t.kernel = "\x13";
    t.Pump();
    EXPECT_TRUE(t.ring.Held());
    EXPECT_GT(t.reader.Budget(t.nowMs), 0u) << "a held machine must read on";
    t.kernel = std::string(300, 'a') + "\x13";  // fills the ring, then holds
    for (int i = 0; i < 20; ++i) t.Pump();
    t.nowMs += KeyReader::DrainAfterMs;
    t.Pump();
    ASSERT_TRUE(t.ring.Held());
    EXPECT_EQ(t.reader.Budget(t.nowMs), 1u) << "the ring is full, yet the key that ends the hold must get in";
}

}  // namespace
