// SPDX-License-Identifier: GPL-2.0-or-later
// Terminal input decoder, and the key reader around it, under arbitrary
// bytes and quiet gaps.
//
// Input: bytes are fed as they come, except 0xFE, which introduces a control
// byte: 0xFE again feeds 0xFE itself, 0x00-0x7F is a quiet gap of that many
// ms, anything else drains the event queue. Draining only on request lets the
// queue fill up.
//
// Checked: events carry only codes a PC key can give; no Esc, Ctrl+C, Ctrl+Z
// or hold comes out that was not typed; and after a long enough quiet the
// decoder is back to ground, so the next plain key comes through alone.
//
// The same input then goes through the key reader as the terminal machine
// uses it: bytes wait in a pretend kernel and are read only as far as the
// reader's budget allows; there 0xFE then 0x80-0xBF takes up to 64 codes, and
// 0xC0-0xFF lets time pass without reading keys. Checked: the ring never
// holds more than it can; no key is lost while keys are taken often enough
// that the ring never stood full for the drain time; a 0 taken is always
// followed by a scan code; and the reader still takes a key at the end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>

#include "platform/seam/pc_text.hpp"
#include "platform/hosts/terminal/key_decoder.hpp"
#include "platform/hosts/terminal/key_reader.hpp"

#include <string>

namespace {

[[noreturn]] void Fail(const char* what, int value) {
    std::fprintf(stderr, "key decoder fuzz: %s (%d)\n", what, value);
    std::abort();
}

bool IsScanCode(std::uint8_t code) {
    if (code >= 59 && code <= 68) return true;  // F1-F10
    switch (code) {
    case 71: case 72: case 73: case 75: case 77: case 79: case 80: case 81: case 82: case 83: return true;
    default: return false;
    }
}

// Character codes come from printable ASCII, the upper half of the PC set
// (typed as UTF-8), or the four control keys.
bool IsCharacterCode(std::uint8_t code) {
    return code == 8 || code == 9 || code == 13 || code == 27 || (code >= 0x20 && code < 0x7F) || code >= 128;
}

struct Counts {
    long events = 0, esc = 0, interrupts = 0, suspends = 0, holds = 0;
};

void Drain(platform::KeyDecoder& decoder, Counts& out) {
    platform::KeyEvent event;
    while (decoder.Next(event)) {
        ++out.events;
        switch (event.kind) {
        case platform::KeyEvent::Code:
            if (!IsCharacterCode(event.code)) Fail("character code no key gives", event.code);
            if (event.code == 27) ++out.esc;
            break;
        case platform::KeyEvent::Extended:
            if (!IsScanCode(event.code)) Fail("scan code no key gives", event.code);
            break;
        case platform::KeyEvent::Hold: ++out.holds; break;
        case platform::KeyEvent::Suspend: ++out.suspends; break;
        case platform::KeyEvent::Interrupt: ++out.interrupts; break;
        default: Fail("unknown event kind", event.kind);
        }
    }
}

void CheckQuietNeeded(const platform::KeyDecoder& decoder) {
    const int need = decoder.QuietNeededMs();
    if (need != -1 && need != platform::KeyDecoder::EscapeDelayMs && need != platform::KeyDecoder::SequenceTimeoutMs)
        Fail("odd quiet time", need);
}

struct ReaderRun {
    platform::pc_core::KeyRing ring;
    platform::KeyReader reader{ring};
    std::string kernel;
    std::int64_t nowMs = 1'000'000;
    bool drained = false;  // input was read although the ring was full
    bool expectScan = false;
    std::uint64_t taken = 0;

    void Pump() {
        const std::size_t budget = reader.Budget(nowMs);
        if (budget > platform::KeyReader::ReadMax) Fail("budget above a read", static_cast<int>(budget));
        if (budget == 0 && reader.MsUntilDrain(nowMs) < 0) Fail("no room and no drain coming", 0);
        const bool full = ring.KeysWaiting() + platform::KeyReader::KeysPerByte + 2 > platform::KeyReader::Capacity;
        if (budget > 0 && full) drained = true;
        const std::size_t n = budget < kernel.size() ? budget : kernel.size();
        std::size_t done = 0;
        while (done < n) {
            platform::KeyEvent::Kind control = platform::KeyEvent::Code;
            done += reader.Feed(reinterpret_cast<const std::uint8_t*>(kernel.data()) + done, n - done, control);
        }
        kernel.erase(0, n);
        if (ring.KeysWaiting() > platform::KeyReader::Capacity) Fail("ring overfull", static_cast<int>(ring.KeysWaiting()));
    }
    void Take(int codes) {
        for (int i = 0; i < codes && ring.HasKey(); ++i) {
            const std::uint8_t code = ring.Take();
            ++taken;
            if (expectScan && !IsScanCode(code)) Fail("a 0 not followed by a scan code", code);
            if (!expectScan && code != 0 && !IsCharacterCode(code)) Fail("code no key gives", code);
            expectScan = !expectScan && code == 0;
        }
    }
    // Keys put in and not lost: those taken (a 0 and its scan code are one key) and those waiting.
    void CheckNothingLost(std::uint64_t takenKeys) const {
        if (!drained && ring.Arrivals() != takenKeys + ring.KeysWaiting() + (expectScan ? 1 : 0))
            Fail("a key was lost while the program read", static_cast<int>(ring.Arrivals() - takenKeys));
    }
};

void RunReader(const std::uint8_t* data, std::size_t size) {
    ReaderRun run;
    std::uint64_t takenKeys = 0;
    auto take = [&](int codes) {
        for (int i = 0; i < codes && run.ring.HasKey(); ++i) {
            const bool secondHalf = run.expectScan;
            run.Take(1);
            if (!run.expectScan || secondHalf) ++takenKeys;
        }
    };
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] != 0xFE || i + 1 == size) {
            run.kernel.push_back(static_cast<char>(data[i]));
            continue;
        }
        const std::uint8_t control = data[++i];
        if (control == 0xFE) {
            run.kernel.push_back(static_cast<char>(0xFE));
        } else if (control < 0x80) {
            run.nowMs += control;
            run.Pump();
            run.reader.QuietFor(control);
        } else if (control < 0xC0) {
            run.Pump();
            take(control - 0x80 + 1);
            run.nowMs += 1;
        } else {
            run.nowMs += (control - 0xC0) * 10;
            run.Pump();
        }
        run.CheckNothingLost(takenKeys);
    }
    // A program that reads everything from here on gets it all.
    for (int guard = 0; guard < 1'000'000 && (!run.kernel.empty() || run.ring.HasKey() || run.ring.Held()); ++guard) {
        run.Pump();
        run.reader.QuietFor(platform::KeyDecoder::SequenceTimeoutMs);
        take(1 << 20);
        ++run.nowMs;
        if (run.ring.Held() && run.kernel.empty()) run.kernel.push_back('h');  // the key that ends the hold
    }
    run.CheckNothingLost(takenKeys);
    // An unfinished sequence is given up after enough quiet, as the machine's
    // wait makes sure; what it leaves (a lone Esc or two) is taken.
    run.reader.QuietFor(platform::KeyDecoder::SequenceTimeoutMs);
    take(1 << 20);
    run.kernel = "q";
    run.Pump();
    run.reader.QuietFor(platform::KeyDecoder::SequenceTimeoutMs);
    if (!run.ring.HasKey() || run.ring.Take() != 'q') Fail("the reader took no key at the end", 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::KeyDecoder decoder;
    Counts got;
    long fed = 0, escFed = 0, ctrlC = 0, ctrlZ = 0, holdBytes = 0, csiU = 0;
    auto feed = [&](std::uint8_t byte) {
        decoder.Feed(byte);
        ++fed;
        if (byte == 0x1B) ++escFed;
        if (byte == 0x03) ++ctrlC;
        if (byte == 0x1A) ++ctrlZ;
        if (byte == 0x13) ++holdBytes;
        if (byte == 'u') ++csiU;  // the kitty protocol's Pause ends in 'u'
        CheckQuietNeeded(decoder);
    };
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] != 0xFE || i + 1 == size) {
            feed(data[i]);
            continue;
        }
        const std::uint8_t control = data[++i];
        if (control == 0xFE) feed(0xFE);
        else if (control < 0x80) decoder.QuietFor(control);
        else Drain(decoder, got);
        CheckQuietNeeded(decoder);
    }
    Drain(decoder, got);

    if (got.events > fed) Fail("more events than bytes", static_cast<int>(got.events - fed));
    if (got.esc > escFed) Fail("Esc that was not typed", static_cast<int>(got.esc));
    if (got.interrupts > ctrlC) Fail("Ctrl+C that was not typed", static_cast<int>(got.interrupts));
    if (got.suspends > ctrlZ) Fail("Ctrl+Z that was not typed", static_cast<int>(got.suspends));
    if (got.holds > holdBytes + csiU) Fail("hold that was not typed", static_cast<int>(got.holds));

    // Whatever was left unfinished, enough quiet brings the decoder back to
    // ground; a lone Esc or two may still come out then, but nothing else.
    decoder.QuietFor(platform::KeyDecoder::SequenceTimeoutMs);
    if (decoder.QuietNeededMs() != -1) Fail("still waiting after a long quiet", decoder.QuietNeededMs());
    platform::KeyEvent event;
    while (decoder.Next(event))
        if (event.kind != platform::KeyEvent::Code || event.code != 27) Fail("late event other than Esc", event.code);
    decoder.Feed('q');
    if (!decoder.Next(event) || event.kind != platform::KeyEvent::Code || event.code != 'q')
        Fail("the next key did not come through", event.code);
    if (decoder.Next(event)) Fail("an extra event after the next key", event.code);

    RunReader(data, size);
    return 0;
}
