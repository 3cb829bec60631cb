/*
 * Checks a BMP's 14-byte file header and its information header before any decoding. It fills
 * BitmapHeader with width, height, row order, bit depth and compression, or returns false with a
 * message. The size stored at the start of the information header selects the layout: 12 bytes
 * means OS/2 1.x with unsigned 16-bit sizes, and the listed larger sizes use signed 32-bit ones. A
 * negative height marks rows stored top-down. Sizes below 1 or past the limits are refused.
 */
#include "tools/bmp2jpg/bitmapheader.h"

#include <cstdint>

namespace {

constexpr size_t kFileHeader = 14;

} // namespace

bool checkBitmapHeader(const unsigned char *data, size_t size, BitmapHeader &h, std::string &error)
{
    if (size < 2 || data[0] != 'B' || data[1] != 'M') {
        error = "not a Windows bitmap";
        return false;
    }
    if (size < kFileHeader + 4) {
        error = "the bitmap header is cut short";
        return false;
    }
    // The information header opens with its own size, stored in the 4 bytes after the file header.
    const uint32_t infoSize = le32(data + kFileHeader);
    long long width = 0;
    long long height = 0;
    const unsigned char *info = data + kFileHeader;
    if (infoSize == 12) {
        // OS/2 1.x: unsigned 16-bit sizes.
        if (size < kFileHeader + 12) {
            error = "the bitmap header is cut short";
            return false;
        }
        width = le16(info + 4);
        height = le16(info + 6);
        h.bitsPerPixel = int(le16(info + 10));
    } else if (infoSize == 16 || infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 64
               || infoSize == 108 || infoSize == 124) {
        if (size < kFileHeader + 16) {
            error = "the bitmap header is cut short";
            return false;
        }
        // Cast to int32_t first, so a stored negative height stays negative once widened.
        width = int32_t(le32(info + 4));
        height = int32_t(le32(info + 8));
        h.bitsPerPixel = int(le16(info + 14));
        // Read only when the header and the data reach that far, so a 16-byte header leaves
        // compression as it was.
        if (infoSize >= 20 && size >= kFileHeader + 20)
            h.compression = int(le32(info + 16));
    } else {
        error = "unknown bitmap header of " + std::to_string(infoSize) + " bytes";
        return false;
    }
    h.topDown = height < 0;
    if (height < 0)
        height = -height;   // a 64-bit number: even INT32_MIN turns positive
    if (width < 1 || height < 1) {
        error = "the bitmap claims " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
        return false;
    }
    // After the side checks both values are at most 20000, so the product fits in long long. For
    // example, 20000 x 20000 passes the side check, but its 400000000 pixels exceed the 120000000
    // limit.
    if (width > kMaxBitmapSide || height > kMaxBitmapSide || width * height > kMaxBitmapPixels) {
        error = "the bitmap claims " + std::to_string(width) + " x " + std::to_string(height)
            + " pixels, more than a boot logo can use";
        return false;
    }
    h.width = int(width);
    h.height = int(height);
    return true;
}
