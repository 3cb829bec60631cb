#include "tools/bmp2jpg/bitmappixels.h"

namespace {

uint32_t le16(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

uint32_t le32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr size_t kFileHeader = 14;
constexpr uint32_t kUncompressed = 0;   // BI_RGB
constexpr size_t kMaxPixelOffset = 65536;

struct Layout
{
    size_t pixelOffset = 0;
    size_t paletteOffset = 0;
    size_t paletteEntries = 0;
    size_t stride = 0;
};

// The layout of an uncompressed bitmap the fast decoder knows, or false.
bool fastLayout(const uint8_t *data, size_t size, const BitmapHeader &h, Layout &layout)
{
    if (size < kFileHeader + 40)
        return false;
    const uint8_t *info = data + kFileHeader;
    const uint32_t infoSize = le32(info);
    if (infoSize < 40 || le16(info + 12) != 1 || le32(info + 16) != kUncompressed)
        return false;
    const int bits = h.bitsPerPixel;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return false;
    layout.pixelOffset = le32(data + 10);
    // Pixels far behind the headers are no everyday bitmap.
    if (layout.pixelOffset > kMaxPixelOffset)
        return false;
    layout.stride = ((size_t(h.width) * size_t(bits) + 31) / 32) * 4;
    if (bits <= 8) {
        const uint32_t used = le32(info + 32);
        const size_t full = size_t(1) << bits;
        layout.paletteEntries = used == 0 || used > full ? full : used;
        layout.paletteOffset = kFileHeader + infoSize;
        if (layout.paletteOffset + layout.paletteEntries * 4 > size)
            return false;
    }
    return true;
}

} // namespace

size_t bitmapBytesNeeded(const uint8_t *data, size_t size, const BitmapHeader &header)
{
    Layout layout;
    if (!fastLayout(data, size, header, layout))
        return 0;
    return layout.pixelOffset + layout.stride * size_t(header.height);
}

BitmapPixels decodeBitmapPixels(const uint8_t *data, size_t size, const BitmapHeader &h, std::vector<uint8_t> &rgb)
{
    Layout layout;
    if (!fastLayout(data, size, h, layout) || layout.pixelOffset > size
        || (size - layout.pixelOffset) / layout.stride < size_t(h.height))
        return BitmapPixels::Unsupported;

    const size_t width = size_t(h.width);
    rgb.resize(width * size_t(h.height) * 3);
    const uint8_t *palette = data + layout.paletteOffset;
    const int bits = h.bitsPerPixel;
    const uint32_t mask = (1u << (bits <= 8 ? bits : 0)) - 1;
    for (int y = 0; y < h.height; ++y) {
        const int stored = h.topDown ? y : h.height - 1 - y;
        const uint8_t *from = data + layout.pixelOffset + size_t(stored) * layout.stride;
        uint8_t *to = rgb.data() + size_t(y) * width * 3;
        if (bits == 24 || bits == 32) {
            const size_t step = size_t(bits / 8);
            for (size_t x = 0; x < width; ++x, from += step, to += 3) {
                to[0] = from[2];
                to[1] = from[1];
                to[2] = from[0];
            }
            continue;
        }
        for (size_t x = 0; x < width; ++x, to += 3) {
            // Pixels fill each byte from its high bits down.
            const size_t bit = x * size_t(bits);
            const uint32_t index = (from[bit / 8] >> (8 - bits - bit % 8)) & mask;
            if (index >= layout.paletteEntries) {
                to[0] = to[1] = to[2] = 0;
                continue;
            }
            const uint8_t *entry = palette + index * 4;
            to[0] = entry[2];
            to[1] = entry[1];
            to[2] = entry[0];
        }
    }
    return BitmapPixels::Decoded;
}
