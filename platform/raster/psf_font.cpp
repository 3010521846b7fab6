// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/raster/psf_font.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/raster/gunzip.hpp"

namespace platform::raster {

namespace {

// Turns the bytes of a PSF font, plain or gzipped, into the fixed 8 x 16 glyph table of PcFont.
// LoadPsfFile reads a file and passes it to LoadPsf, which unpacks it if needed and leaves the
// checks to ParsePsf. Failure at any stage gives nullopt and a reason in *error, which
// FontErrorLine can put into a message for the user.
std::uint32_t Word32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::optional<PcFont> Fail(std::string* error, const char* why) {
    if (error != nullptr) *error = why;
    return std::nullopt;
}

}  // namespace

std::optional<PcFont> ParsePsf(std::span<const std::uint8_t> bytes, std::string* error) {
    std::size_t offset = 0;
    std::size_t glyphBytes = 0;
    // The older format has a 4-byte header with the glyph height in its last byte; its glyphs are
    // 8 pixels wide, so height equals bytes per glyph.
    if (bytes.size() >= 4 && bytes[0] == 0x36 && bytes[1] == 0x04) {
        offset = 4;
        glyphBytes = bytes[3];
        if (glyphBytes != PcFont::Height) return Fail(error, "glyphs are not 16 pixels high");
    } else if (bytes.size() >= 32 && Word32(bytes, 0) == 0x864AB572u) {
        offset = Word32(bytes, 8);
        const std::uint32_t glyphs = Word32(bytes, 16);
        glyphBytes = Word32(bytes, 20);
        if (Word32(bytes, 24) != PcFont::Height || Word32(bytes, 28) != 8 || glyphBytes != PcFont::Height)
            return Fail(error, "glyphs are not 8 x 16 pixels");
        if (glyphs < PcFont::Glyphs) return Fail(error, "fewer than 256 glyphs");
    } else {
        return Fail(error, "not a PSF font");
    }
    // Testing the offset first keeps the unsigned subtraction from wrapping. Further glyphs or
    // tables after the first PcFont::Glyphs are allowed and ignored.
    if (offset > bytes.size() || bytes.size() - offset < PcFont::Glyphs * glyphBytes)
        return Fail(error, "font data cut short");
    PcFont font;
    std::memcpy(font.rows.data(), bytes.data() + offset, font.rows.size());
    return font;
}

std::optional<PcFont> LoadPsf(std::span<const std::uint8_t> bytes, std::string* error) {
    if (!IsGzip(bytes)) return ParsePsf(bytes, error);
    const auto unpacked = Gunzip(bytes, error);
    // Gunzip has already filled in *error.
    if (!unpacked) return std::nullopt;
    return ParsePsf(*unpacked, error);
}

std::optional<PcFont> LoadPsfFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(error, errno != 0 ? std::strerror(errno) : "cannot open");
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return Fail(error, "read error");
    return LoadPsf(bytes, error);
}

std::string FontErrorLine(const std::string& path, const std::string& error) {
    return "Cannot use the PC font " + path + " (" + error + "); it comes with the Debian package " +
           FontPackage + ".";
}

}  // namespace platform::raster
