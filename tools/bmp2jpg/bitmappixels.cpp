/*
 * Reads the pixel rows of uncompressed BMPs with 1, 4, 8, 24 or 32 bits per pixel straight from
 * the file bytes. fastLayout checks the header fields it relies on and works out the pixel offset,
 * row stride and palette. bitmapBytesNeeded uses that layout to tell how long the file must be.
 * BitmapRows::open checks that those bytes are present and keeps pointers into data, so data must
 * outlive the object. row returns the stored row as is, or for palette bitmaps expands it into
 * m_looked at three bytes a pixel; the next call overwrites m_looked.
 */
#include "tools/bmp2jpg/bitmappixels.h"

namespace {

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
    // Needs at least a 40-byte information header, 1 plane at offset 12 and compression 0 at
    // offset 16.
    if (infoSize < 40 || le16(info + 12) != 1 || le32(info + 16) != kUncompressed)
        return false;
    const int bits = h.bitsPerPixel;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return false;
    // The pixel offset is stored in bytes 10 to 13 of the file header.
    layout.pixelOffset = le32(data + 10);
    // Pixels far behind the headers are no everyday bitmap.
    if (layout.pixelOffset > kMaxPixelOffset)
        return false;
    // Rows are padded to 4 bytes: a width of 3 at 24 bits is 72 bits, which (72 + 31) / 32 * 4
    // turns into 12 bytes.
    layout.stride = ((size_t(h.width) * size_t(bits) + 31) / 32) * 4;
    if (bits <= 8) {
        const uint32_t used = le32(info + 32);
        const size_t full = size_t(1) << bits;
        // A used-colour count of 0, or one above 2 to the power of bits, means the full palette,
        // so 8 bits gives 256 entries.
        layout.paletteEntries = used == 0 || used > full ? full : used;
        // The palette follows the information header directly, 4 bytes an entry.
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
    // Gives 0 when the layout is not one fastLayout accepts. For example, 720 x 576 at 24 bits
    // with pixels at 54 needs 54 + 2160 x 576 = 1244214 bytes.
    return layout.pixelOffset + layout.stride * size_t(header.height);
}

bool BitmapRows::open(const uint8_t *data, size_t size, const BitmapHeader &h)
{
    Layout layout;
    // pixelOffset is checked against size first so the subtraction cannot wrap, and dividing the
    // rest by the stride avoids multiplying stride by height.
    if (!fastLayout(data, size, h, layout) || layout.pixelOffset > size
        || (size - layout.pixelOffset) / layout.stride < size_t(h.height))
        return false;
    m_pixels = data + layout.pixelOffset;
    m_palette = data + layout.paletteOffset;
    m_paletteEntries = layout.paletteEntries;
    m_stride = layout.stride;
    m_width = h.width;
    m_height = h.height;
    m_bits = h.bitsPerPixel;
    m_topDown = h.topDown;
    // Scratch row for expanded palette pixels, width x 3 bytes; deeper bitmaps return stored rows
    // and need none.
    m_looked.assign(m_bits <= 8 ? size_t(m_width) * 3 : 0, 0);
    return true;
}

const uint8_t *BitmapRows::row(int y)
{
    // Bottom-up files store the last row first, so y 0 of a 576-row picture reads stored row 575.
    const int stored = m_topDown ? y : m_height - 1 - y;
    const uint8_t *from = m_pixels + size_t(stored) * m_stride;
    if (m_bits > 8)
        return from;
    const uint32_t mask = (1u << m_bits) - 1;
    uint8_t *to = m_looked.data();
    for (size_t x = 0; x < size_t(m_width); ++x, to += 3) {
        // Pixels fill each byte from its high bits down.
        const size_t bit = x * size_t(m_bits);
        // At 4 bits, x 0 shifts by 4 and takes the high nibble, while x 1 starts at bit 4, shifts
        // by 0 and takes the low nibble.
        const uint32_t index = (from[bit / 8] >> (8 - m_bits - int(bit % 8))) & mask;
        // Indices past the palette come out black.
        if (index >= m_paletteEntries) {
            to[0] = to[1] = to[2] = 0;
            continue;
        }
        const uint8_t *entry = m_palette + index * 4;
        // Copies the entry's first three bytes in stored order, the same blue, green, red order
        // that 24-bit rows use.
        to[0] = entry[0];
        to[1] = entry[1];
        to[2] = entry[2];
    }
    return m_looked.data();
}
