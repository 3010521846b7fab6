// SPDX-License-Identifier: GPL-2.0-or-later
#include "png_writer.hpp"

#include <algorithm>
#include <array>
#include <fstream>

namespace packaging {

namespace {

// Builds a PNG in memory and writes it out. EncodePng picks palette or RGBA pixels, puts a filter
// byte before each row and has Deflate pack the rows, which sends literals through Symbol and
// repeats through Match into one BitWriter. The packed data gets a zlib header and checksum, and
// Chunk frames each part with its length and CRC. Picture::Fill paints the opaque rectangles that
// such a picture is made of.
constexpr std::array<std::uint32_t, 256> CrcTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        // Eight steps of the bit-reversed CRC-32 polynomial, one for each bit of n. For n = 128,
        // seven shifts bring the set bit to the bottom and the eighth step leaves 0xEDB88320.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

// High byte first, as PNG wants its numbers: 258 becomes 00 00 01 02.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    Put32(out, static_cast<std::uint32_t>(data.size()));
    // The CRC covers the type and the data but not the length, so it starts after the length just
    // written. type must point to at least four characters.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = start; i < out.size(); ++i) crc = CrcTable[(crc ^ out[i]) & 0xFF] ^ (crc >> 8);
    Put32(out, crc ^ 0xFFFFFFFFu);
}

}  // namespace

// x1 and y1 lie just outside the rectangle. Clipping to the picture keeps the writes inside rgba,
// and a rectangle wholly outside, or with its ends reversed, paints nothing.
void Picture::Fill(int x0, int y0, int x1, int y1, std::uint32_t rgb) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, width), y1 = std::min(y1, height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = static_cast<std::uint8_t>(rgb >> 16);
            p[1] = static_cast<std::uint8_t>(rgb >> 8);
            p[2] = static_cast<std::uint8_t>(rgb);
            p[3] = 0xFF;
        }
}

namespace {

// Deflate with the fixed Huffman codes and greedy matches found through a
// hash of three bytes: small, and plenty for flat-coloured pictures.
class BitWriter {
public:
    void Bits(std::uint32_t value, int count) {  // least significant bit first
        for (int i = 0; i < count; ++i) Bit((value >> i) & 1);
    }
    void Code(std::uint32_t code, int length) {  // Huffman codes: most significant bit first
        for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1);
    }
    // The unused high bits of a last partial byte are already zero. The bytes are moved out, so
    // the writer is spent afterwards.
    std::vector<std::uint8_t> Finish() {
        if (used_ > 0) out_.push_back(current_);
        return std::move(out_);
    }

private:
    // Fills each byte from its lowest bit. The block header Deflate writes, 1 and then 1, 0, makes
    // the low bits 011, or 3.
    void Bit(std::uint32_t bit) {
        current_ = static_cast<std::uint8_t>(current_ | bit << used_);
        if (++used_ == 8) {
            out_.push_back(current_);
            current_ = 0;
            used_ = 0;
        }
    }
    std::vector<std::uint8_t> out_;
    std::uint8_t current_ = 0;
    int used_ = 0;
};

// Deflate's fixed code table: 0 to 255 are literal bytes, 256 ends the block and higher symbols
// stand for match lengths. 'A' (65) is written as 0x71 in 8 bits, and 256 as seven zero bits.
void Symbol(BitWriter& w, int symbol) {
    if (symbol < 144) w.Code(static_cast<std::uint32_t>(0x30 + symbol), 8);
    else if (symbol < 256) w.Code(static_cast<std::uint32_t>(0x190 + symbol - 144), 9);
    else if (symbol < 280) w.Code(static_cast<std::uint32_t>(symbol - 256), 7);
    else w.Code(static_cast<std::uint32_t>(0xC0 + symbol - 280), 8);
}

// Entry l is the shortest length of symbol 257 + l; LengthExtra gives the number of bits that add
// to it. The two tables must stay in step, as must the distance pair below.
constexpr int LengthBase[29] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
                                35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int LengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int DistanceBase[30] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193,
                                  257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int DistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
                                   7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Needs a length of 3 to 258 and a distance of 1 to 32768; the searches then stop at the first
// entry at the latest. Length 20 takes base 19, symbol 269 and the value 1 in two extra bits;
// distance 29 takes base 25, code 9 and the value 4 in three.
void Match(BitWriter& w, int length, int distance) {
    int l = 28;
    while (LengthBase[l] > length) --l;
    Symbol(w, 257 + l);
    w.Bits(static_cast<std::uint32_t>(length - LengthBase[l]), LengthExtra[l]);
    int d = 29;
    while (DistanceBase[d] > distance) --d;
    w.Code(static_cast<std::uint32_t>(d), 5);
    w.Bits(static_cast<std::uint32_t>(distance - DistanceBase[d]), DistanceExtra[d]);
}

std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& data) {
    BitWriter w;
    w.Bits(1, 1);  // the only block
    w.Bits(1, 2);  // fixed codes
    constexpr std::size_t Window = 32768, MaxLength = 258;
    // The latest position seen for each 15-bit hash, or -1. Older positions are forgotten, which
    // costs some compression but keeps the search to two candidates.
    std::vector<std::int64_t> head(1 << 15, -1);
    auto hash = [&](std::size_t i) {
        return (static_cast<std::size_t>(data[i]) << 10 ^ static_cast<std::size_t>(data[i + 1]) << 5 ^ data[i + 2]) &
               0x7FFF;
    };
    for (std::size_t i = 0; i < data.size();) {
        std::size_t length = 0, distance = 0;
        // The hash reads three bytes, so nearer the end no match is sought and the byte goes out
        // as a literal.
        if (i + 3 <= data.size()) {
            const std::size_t h = hash(i);
            const std::int64_t candidate = head[h];
            // Stored after the old entry is read; otherwise position i would find itself, at
            // distance 0.
            head[h] = static_cast<std::int64_t>(i);
            // The byte before as a candidate too: runs of one colour.
            for (const std::int64_t from : {candidate, static_cast<std::int64_t>(i) - 1}) {
                if (from < 0 || i - static_cast<std::size_t>(from) > Window) continue;
                const auto f = static_cast<std::size_t>(from);
                // Different bytes can share a hash, so the match is measured byte by byte. It may
                // run past i into bytes it produces itself: 300 equal bytes become one literal,
                // then matches of 258 and 41, each at distance 1.
                std::size_t n = 0;
                while (n < MaxLength && i + n < data.size() && data[f + n] == data[i + n]) ++n;
                if (n > length) length = n, distance = i - f;
            }
        }
        if (length >= 3) {
            Match(w, static_cast<int>(length), static_cast<int>(distance));
            // Positions inside the match are entered too, so later data can match from them. The
            // bound keeps the hash from reading past the end.
            for (std::size_t k = 1; k < length && i + k + 3 <= data.size(); ++k) head[hash(i + k)] = static_cast<std::int64_t>(i + k);
            i += length;
        } else {
            Symbol(w, data[i]);
            ++i;
        }
    }
    Symbol(w, 256);
    return w.Finish();
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const Picture& picture) {
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Our pictures have a few flat colours: a palette of them, when it fits.
    std::vector<std::uint32_t> palette;
    const std::size_t pixels = static_cast<std::size_t>(picture.width) * picture.height;
    std::vector<std::uint8_t> index(pixels);
    bool indexed = true;
    for (std::size_t p = 0; p < pixels && indexed; ++p) {
        const std::uint8_t* px = &picture.rgba[p * 4];
        const std::uint32_t rgba = static_cast<std::uint32_t>(px[0] << 24 | px[1] << 16 | px[2] << 8 | px[3]);
        std::size_t k = 0;
        while (k < palette.size() && palette[k] != rgba) ++k;
        if (k == palette.size()) {
            // A 257th colour or a pixel that is not opaque ends the attempt, since the palette
            // written below has no alpha. The colour is still pushed and its index may wrap, but
            // neither table is used after that.
            if (palette.size() == 256 || px[3] != 0xFF) indexed = false;
            palette.push_back(rgba);
        }
        index[p] = static_cast<std::uint8_t>(k);
    }

    std::vector<std::uint8_t> header;
    Put32(header, static_cast<std::uint32_t>(picture.width));
    Put32(header, static_cast<std::uint32_t>(picture.height));
    // 8 bits; palette or RGBA; deflate; filter method 0; no interlace.
    header.insert(header.end(), {8, static_cast<std::uint8_t>(indexed ? 3 : 6), 0, 0, 0});
    Chunk(out, "IHDR", header);
    if (indexed) {
        std::vector<std::uint8_t> plte;
        for (const std::uint32_t c : palette)
            plte.insert(plte.end(), {static_cast<std::uint8_t>(c >> 24), static_cast<std::uint8_t>(c >> 16),
                                     static_cast<std::uint8_t>(c >> 8)});
        Chunk(out, "PLTE", plte);
    }

    // Each row: filter type 0 (none), then the pixels.
    std::vector<std::uint8_t> raw;
    // A 16 x 16 picture takes 17 bytes a row with a palette, filter byte included, and 65 as RGBA.
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * (indexed ? 1 : 4);
    const std::uint8_t* source = indexed ? index.data() : picture.rgba.data();
    for (int y = 0; y < picture.height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), source + y * rowBytes, source + (y + 1) * rowBytes);
    }
    // The zlib header: deflate with a 32K window, which is the furthest back Deflate looks.
    std::vector<std::uint8_t> z = {0x78, 0x01};
    const std::vector<std::uint8_t> packed = Deflate(raw);
    z.insert(z.end(), packed.begin(), packed.end());
    // Adler-32, taken over the rows before packing, filter bytes included. Both sums stay below
    // 65521 and so fit 16 bits each: the bytes 1, 2 give a = 4 and b = 6, stored as 00 06 00 04.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    Put32(z, (b << 16) | a);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", {});
    return out;
}

bool WritePng(const std::string& path, const Picture& picture) {
    const std::vector<std::uint8_t> bytes = EncodePng(picture);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing first lets a failed write of buffered bytes show in the answer. A file that could
    // not be opened gives false too; the folder has to exist already.
    return static_cast<bool>(out.flush());
}

}  // namespace packaging
