/*
 * Decodes BMP file bytes into opaque 0xAARRGGBB pixels, top row first. decodeBmp reads the header
 * fields and checks that the info header, the palette and every pixel row lie inside the buffer
 * before reading any pixel; 1, 4 and 8 bit pixels go through the palette, and 24 and 32 bit pixels
 * are read directly. loadBmp reads the whole file into a string and adds the path to any error
 * message.
 */
#include "print/bmp.h"

#include <fstream>
#include <sstream>

namespace st {

namespace {

// Little-endian reads; at must leave at least 4 (u32) or 2 (u16) bytes in b.
std::uint32_t u32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t u16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}

constexpr std::size_t kFileHeader = 14;
// Limits the image to 64 Mi pixels, which is 256 MiB of argb output.
constexpr std::int64_t kMaxPixels = 64LL * 1024 * 1024;

}  // namespace

Status decodeBmp(const std::string& b, Bitmap& out) {
    // 14 bytes of file header plus the 40-byte minimum info header.
    if (b.size() < kFileHeader + 40 || b[0] != 'B' || b[1] != 'M') return Status::Corrupt("not a BMP file");
    const std::uint32_t pixOff = u32(b, 10);
    const std::uint32_t infoSize = u32(b, kFileHeader);
    if (infoSize < 40 || kFileHeader + infoSize > b.size()) return Status::Corrupt("BMP header damaged");
    const std::int32_t w = static_cast<std::int32_t>(u32(b, kFileHeader + 4));
    std::int32_t h = static_cast<std::int32_t>(u32(b, kFileHeader + 8));
    const int bpp = u16(b, kFileHeader + 14);
    const std::uint32_t comp = u32(b, kFileHeader + 16);
    std::uint32_t colours = u32(b, kFileHeader + 32);
    const bool topDown = h < 0;
    if (topDown) h = -h;
    // The product is taken in 64 bits so that large widths and heights cannot overflow int.
    if (w <= 0 || h <= 0 || static_cast<std::int64_t>(w) * h > kMaxPixels) return Status::Corrupt("BMP size out of range");
    // Compression 3 is accepted only at 32 bits; the bit masks are not read, and B G R order is
    // assumed.
    if (!(comp == 0 || (comp == 3 && bpp == 32))) return Status::Invalid("compressed BMP files are not supported");
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return Status::Invalid("unsupported BMP depth");
    std::vector<std::uint32_t> palette;
    if (bpp <= 8) {
        // Zero or too many colours means a full 2^bpp palette: 8 bits per pixel then reads 256
        // entries, 1024 bytes.
        if (colours == 0 || colours > (1u << bpp)) colours = 1u << bpp;
        const std::size_t palAt = kFileHeader + infoSize;
        if (palAt + colours * 4 > b.size()) return Status::Corrupt("BMP palette cut short");
        // The fourth palette byte is dropped and alpha is forced opaque.
        for (std::uint32_t c = 0; c < colours; ++c) palette.push_back(0xFF000000u | (u32(b, palAt + c * 4) & 0xFFFFFF));
    }
    // Rows are padded to 4 bytes: width 3 at 24 bits per pixel is 72 bits, (72 + 31) / 32 = 3
    // words, so 12 bytes.
    const std::size_t stride = ((static_cast<std::size_t>(w) * bpp + 31) / 32) * 4;
    // pixOff is checked first so the subtraction cannot wrap, and the row total is compared
    // against the bytes left.
    if (pixOff > b.size() || stride * h > b.size() - pixOff) return Status::Corrupt("BMP pixels cut short");
    out.width = w;
    out.height = h;
    out.argb.assign(static_cast<std::size_t>(w) * h, 0xFFFFFFFFu);
    for (int y = 0; y < h; ++y) {
        // Bottom-up files store the top row last, so y = 0 reads the final stored row.
        const std::size_t row = pixOff + stride * static_cast<std::size_t>(topDown ? y : h - 1 - y);
        std::uint32_t* dst = out.argb.data() + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            std::uint32_t px;
            if (bpp == 24) {
                const std::size_t p = row + static_cast<std::size_t>(x) * 3;
                px = 0xFF000000u | static_cast<unsigned char>(b[p + 2]) << 16 | static_cast<unsigned char>(b[p + 1]) << 8 |
                     static_cast<unsigned char>(b[p]);
            } else if (bpp == 32) {
                // The fourth byte of each pixel is ignored and alpha is forced opaque.
                px = 0xFF000000u | (u32(b, row + static_cast<std::size_t>(x) * 4) & 0xFFFFFF);
            } else {
                const std::size_t bit = static_cast<std::size_t>(x) * bpp;
                const unsigned byte = static_cast<unsigned char>(b[row + bit / 8]);
                // Pixels are packed high bits first: at 4 bits, x = 2 is bit 8, shift 8 - 4 - 0 =
                // 4 (the high nibble of byte 1), and x = 3 is bit 12, shift 0 (the low nibble).
                const unsigned idx = (byte >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                // An index beyond a short palette gives opaque black.
                px = idx < palette.size() ? palette[idx] : 0xFF000000u;
            }
            dst[x] = px;
        }
    }
    return Status::Ok();
}

Status loadBmp(const std::string& path, Bitmap& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Status::NotFound("cannot open " + path);
    std::ostringstream ss;
    ss << in.rdbuf();
    Status s = decodeBmp(ss.str(), out);
    // The error code is kept and only the message gets the path in front.
    if (!s.ok()) return Status(s.code(), path + ": " + s.message());
    return s;
}

}  // namespace st
