// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/raster/gunzip.hpp"

#include <array>
#include <cstddef>

namespace platform::raster {

namespace {

// Limits output so a hostile file cannot make us allocate without bound.
constexpr std::size_t MaxOutput = 16u << 20;

// Thrown wherever the input proves malformed, at whatever depth; Gunzip catches it, so partly
// built output is dropped and `why` becomes the error text. The pointer has to outlive the
// unwinding, which the string literals used here do.
struct Broken {
    const char* why;
};

// Hands out bits from the low end of each byte first. A byte is fetched only when needed, so fewer
// than 8 bits are left over after Bits and Position() is just past the last byte touched; stored
// blocks and the trailer lookup depend on that.
class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> in) : in_(in) {}

    // A first byte of 5 (binary 101) gives Bits(1) = 1, then Bits(2) = 2. The largest request here
    // is 13 bits, so the buffer holds at most 20; a count of 0 reads nothing and returns 0.
    unsigned Bits(int count) {
        while (have_ < count) {
            if (at_ >= in_.size()) throw Broken{"unexpected end of data"};
            buffer_ |= static_cast<std::uint32_t>(in_[at_++]) << have_;
            have_ += 8;
        }
        const unsigned value = buffer_ & ((1u << count) - 1u);
        buffer_ >>= count;
        have_ -= count;
        return value;
    }
    // Loses only the unread rest of the current byte, as no whole byte stays buffered.
    void AlignToByte() {
        buffer_ = 0;
        have_ = 0;
    }
    // Bypasses the bit buffer, so it must be empty: call this after AlignToByte, or on a reader
    // never asked for bits.
    std::uint8_t Byte() {
        if (at_ >= in_.size()) throw Broken{"unexpected end of data"};
        return in_[at_++];
    }
    std::size_t Position() const { return at_; }

private:
    std::span<const std::uint8_t> in_;
    std::size_t at_ = 0;
    std::uint32_t buffer_ = 0;
    int have_ = 0;
};

// Canonical Huffman code, decoded one bit at a time (the data here is small).
class Huffman {
public:
    // Sorts the symbols by code length, then by number; length 0 means the symbol has no code.
    // Lengths {2, 1, 3, 3} give symbols_ = 1, 0, 2, 3, with the codes 10, 0, 110 and 111 for
    // symbols 0 to 3.
    void Build(const std::uint8_t* lengths, int count) {
        counts_.fill(0);
        for (int i = 0; i < count; ++i) ++counts_[lengths[i]];
        counts_[0] = 0;
        int left = 1;
        for (int len = 1; len <= 15; ++len) {
            // `left` is the number of codes still free at this length. Three codes of length 1
            // give 2 - 3 = -1 and are refused; codes left unused at the end are accepted, and
            // Decode fails if it meets one.
            left = left * 2 - counts_[len];
            if (left < 0) throw Broken{"over-subscribed code"};
        }
        std::array<int, 16> offsets{};
        for (int len = 1; len < 15; ++len) offsets[len + 1] = offsets[len] + counts_[len];
        for (int i = 0; i < count; ++i)
            if (lengths[i] != 0) symbols_[offsets[lengths[i]]++] = static_cast<std::uint16_t>(i);
    }
    // `first` is the first code of the current length and `index` its place in symbols_. With the
    // lengths {2, 1, 3, 3}, the bits 110 pass lengths 1 and 2, reaching code 6, first 6, index 2:
    // symbol 2.
    int Decode(BitReader& bits) const {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= 15; ++len) {
            code |= static_cast<int>(bits.Bits(1));
            const int count = counts_[len];
            if (code - first < count) return symbols_[index + code - first];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        throw Broken{"bad code"};
    }

private:
    std::array<int, 16> counts_{};
    std::array<std::uint16_t, 288> symbols_{};
};

// Symbol 257 + i means a length of LengthBase[i] plus LengthExtra[i] further bits: 265 is i = 8,
// so 11 or 12.
constexpr std::array<std::uint16_t, 29> LengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,
                                                      15, 17, 19, 23, 27, 31, 35, 43, 51,  59,
                                                      67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> LengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Distances work the same way: symbol 4 has base 5 and one extra bit, so 5 or 6.
constexpr std::array<std::uint16_t, 30> DistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> DistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

unsigned Word16(BitReader& bits) {
    // Read in its own statement because the operands of | have no fixed order of evaluation.
    const unsigned low = bits.Byte();
    return low | static_cast<unsigned>(bits.Byte()) << 8;
}

void Put(std::vector<std::uint8_t>& out, std::uint8_t byte) {
    if (out.size() >= MaxOutput) throw Broken{"unpacked data too large"};
    out.push_back(byte);
}

// Appends to `out` until symbol 256. `out` doubles as the history that matches copy from, so a
// match may reach back into earlier blocks.
void InflateBlock(BitReader& bits, const Huffman& literals, const Huffman& distances,
                  std::vector<std::uint8_t>& out) {
    for (;;) {
        const int symbol = literals.Decode(bits);
        if (symbol < 256) {
            Put(out, static_cast<std::uint8_t>(symbol));
        } else if (symbol == 256) {
            return;
        } else {
            const int li = symbol - 257;
            // The fixed code also assigns codes to symbols 286 and 287, which have no entry in the
            // length tables.
            if (li >= 29) throw Broken{"bad length"};
            const std::size_t length = LengthBase[li] + bits.Bits(LengthExtra[li]);
            const int di = distances.Decode(bits);
            if (di >= 30) throw Broken{"bad distance"};
            const std::size_t distance = DistanceBase[di] + bits.Bits(DistanceExtra[di]);
            if (distance > out.size()) throw Broken{"distance before the start"};
            // Must go byte by byte, as a match may overlap its own output: distance 1 with length
            // 5 repeats the last byte five times. The source moves along because out.size() grows.
            for (std::size_t i = 0; i < length; ++i) Put(out, out[out.size() - distance]);
        }
    }
}

void Inflate(BitReader& bits, std::vector<std::uint8_t>& out) {
    bool last = false;
    while (!last) {
        last = bits.Bits(1) != 0;
        const unsigned type = bits.Bits(2);
        if (type == 0) {
            // A stored block's length starts on a byte boundary, after the unused bits that follow
            // the block header.
            bits.AlignToByte();
            const unsigned len = Word16(bits);
            const unsigned nlen = Word16(bits);
            if ((len ^ 0xFFFFu) != nlen) throw Broken{"bad stored block"};
            for (unsigned i = 0; i < len; ++i) Put(out, bits.Byte());
        } else if (type == 1) {
            // The fixed code is never sent, so its lengths are set here; the numbers of symbols
            // per length matter, since Build derives the codes from them.
            std::array<std::uint8_t, 288> lengths{};
            for (int i = 0; i < 144; ++i) lengths[i] = 8;
            for (int i = 144; i < 256; ++i) lengths[i] = 9;
            for (int i = 256; i < 280; ++i) lengths[i] = 7;
            for (int i = 280; i < 288; ++i) lengths[i] = 8;
            std::array<std::uint8_t, 30> distLengths{};
            distLengths.fill(5);
            Huffman literals, distances;
            literals.Build(lengths.data(), 288);
            distances.Build(distLengths.data(), 30);
            InflateBlock(bits, literals, distances, out);
        } else if (type == 2) {
            const int nlit = static_cast<int>(bits.Bits(5)) + 257;
            const int ndist = static_cast<int>(bits.Bits(5)) + 1;
            const int ncode = static_cast<int>(bits.Bits(4)) + 4;
            if (nlit > 286 || ndist > 30) throw Broken{"bad code counts"};
            static constexpr std::array<std::uint8_t, 19> Order = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                                   11, 4,  12, 3, 13, 2, 14, 1, 15};
            std::array<std::uint8_t, 19> codeLengths{};
            // The lengths arrive in the sequence of Order; those not sent stay 0, meaning unused.
            for (int i = 0; i < ncode; ++i) codeLengths[Order[i]] = static_cast<std::uint8_t>(bits.Bits(3));
            Huffman lengthCode;
            lengthCode.Build(codeLengths.data(), 19);
            // Literal and distance lengths form one run, at most 286 + 30 = 316, so a repeat may
            // cross from one into the other.
            std::array<std::uint8_t, 316> lengths{};
            int n = 0;
            while (n < nlit + ndist) {
                const int symbol = lengthCode.Decode(bits);
                if (symbol < 16) {
                    lengths[n++] = static_cast<std::uint8_t>(symbol);
                    continue;
                }
                std::uint8_t value = 0;
                unsigned repeat = 0;
                if (symbol == 16) {
                    if (n == 0) throw Broken{"repeat with nothing before"};
                    value = lengths[n - 1];
                    repeat = 3 + bits.Bits(2);
                } else if (symbol == 17) {
                    repeat = 3 + bits.Bits(3);
                } else {
                    repeat = 11 + bits.Bits(7);
                }
                // Checked before writing, so a repeat cannot run past the announced count or the
                // array.
                if (n + static_cast<int>(repeat) > nlit + ndist) throw Broken{"too many lengths"};
                while (repeat-- > 0) lengths[n++] = value;
            }
            // Without a code for symbol 256 the block could never end properly.
            if (lengths[256] == 0) throw Broken{"no end-of-block code"};
            Huffman literals, distances;
            literals.Build(lengths.data(), nlit);
            distances.Build(lengths.data() + nlit, ndist);
            InflateBlock(bits, literals, distances, out);
        } else {
            throw Broken{"bad block type"};
        }
    }
}

// Table-driven, one byte per step; the table is built on the first call. Empty data gives 0.
std::uint32_t Crc32(const std::vector<std::uint8_t>& data) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const std::uint8_t b : data) crc = table[(crc ^ b) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

}  // namespace

bool IsGzip(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B;
}

std::optional<std::vector<std::uint8_t>> Gunzip(std::span<const std::uint8_t> bytes, std::string* error) {
    try {
        if (!IsGzip(bytes)) throw Broken{"not gzip data"};
        BitReader header(bytes);
        header.Byte();
        header.Byte();
        if (header.Byte() != 8) throw Broken{"unknown compression method"};
        const std::uint8_t flags = header.Byte();
        for (int i = 0; i < 6; ++i) header.Byte();  // time, extra flags, system
        // The optional fields follow in this order, whatever their flag values; the last one, two
        // bytes, is skipped without being checked.
        if ((flags & 0x04) != 0) {
            const unsigned extra = Word16(header);
            for (unsigned i = 0; i < extra; ++i) header.Byte();
        }
        if ((flags & 0x08) != 0) while (header.Byte() != 0) {}
        if ((flags & 0x10) != 0) while (header.Byte() != 0) {}
        if ((flags & 0x02) != 0) {
            header.Byte();
            header.Byte();
        }
        BitReader bits(bytes.subspan(header.Position()));
        std::vector<std::uint8_t> out;
        Inflate(bits, out);
        // bits counts from the end of the header, so both positions are added. The trailer takes
        // the next 8 bytes, CRC then length, and anything after them is ignored.
        const std::size_t trailer = header.Position() + bits.Position();
        if (bytes.size() < trailer + 8) throw Broken{"unexpected end of data"};
        auto word = [&](std::size_t at) {
            return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
                   static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
        };
        if (word(trailer) != Crc32(out)) throw Broken{"checksum mismatch"};
        if (word(trailer + 4) != static_cast<std::uint32_t>(out.size())) throw Broken{"length mismatch"};
        return out;
    } catch (const Broken& broken) {
        if (error != nullptr) *error = broken.why;
        return std::nullopt;
    }
}

}  // namespace platform::raster
