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
enum class BitmapPixels { Decoded, Unsupported };

// Decodes the bitmap in data (the whole file, header already checked) to
// RGB, 3 bytes a pixel, rows top to bottom.
BitmapPixels decodeBitmapPixels(const uint8_t *data, size_t size, const BitmapHeader &header,
                                std::vector<uint8_t> &rgb);

// How many bytes of a file with this header the fast decoder may read at
// most: headers, palette and uncompressed pixel rows.
size_t bitmapBytesNeeded(const uint8_t *data, size_t size, const BitmapHeader &header);
