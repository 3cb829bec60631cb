#pragma once

#include "tools/bmp2jpg/bitmapheader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The pixels of the bitmaps that programs write every day, without a
// picture library: uncompressed 1, 4, 8, 24 and 32 bits a pixel behind a
// Windows information header. Marlune's own working bitmap is one of
// them. Everything else (OS/2 headers, run-length and bit-field
// encodings, 16 bits, files cut short) is left to a full decoder.
// The rows of such a bitmap, top to bottom, in the order a JPEG encoder
// can take them: 24 and 32-bit rows point straight into the file (blue,
// green, red, and a fourth byte for 32 bits); palette rows are looked up
// into a row of blue-green-red triplets.
class BitmapRows
{
public:
    // False when the bitmap is none of the everyday kinds or its pixels
    // are cut short: a full decoder must take it.
    bool open(const uint8_t *data, size_t size, const BitmapHeader &header);

    int bytesPerPixel() const { return m_bits == 32 ? 4 : 3; }
    // Row y, 0 at the top; valid until the next call.
    const uint8_t *row(int y);

private:
    const uint8_t *m_pixels = nullptr;
    const uint8_t *m_palette = nullptr;
    size_t m_paletteEntries = 0;
    size_t m_stride = 0;
    int m_width = 0;
    int m_height = 0;
    int m_bits = 0;
    bool m_topDown = false;
    std::vector<uint8_t> m_looked;
};

// How many bytes of a file with this header BitmapRows may read at most:
// headers, palette and uncompressed pixel rows; 0 when it cannot take the
// bitmap at all.
size_t bitmapBytesNeeded(const uint8_t *data, size_t size, const BitmapHeader &header);
