// Reading a Windows bitmap file (BMP) into 32-bit pixels, for the bitmap
// directive of print-job files.
//
// Layout: a 14-byte file header ("BM", file size u32, reserved u32, offset of
// the pixels u32 at byte 10), then an info header whose first u32 is its
// size (40 or more: width i32 at 4, height i32 at 8 (negative = rows top
// down), planes u16 at 12, bits per pixel u16 at 14, compression u32 at 16,
// colours used u32 at 32), then the palette (4 bytes B G R 0 per colour) for
// 1, 4 and 8 bits per pixel.  Rows are padded to 4 bytes and stored bottom
// up.  Uncompressed files (compression 0, and 3 = bit fields for 32 bits in
// the usual B G R A order) of 1, 4, 8, 24 and 32 bits per pixel are read.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"

namespace st {

struct Bitmap {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;  // row-major, top row first, 0xAARRGGBB
};

Status loadBmp(const std::string& path, Bitmap& out);
Status decodeBmp(const std::string& bytes, Bitmap& out);

}  // namespace st
