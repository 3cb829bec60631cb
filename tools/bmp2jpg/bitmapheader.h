#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The little-endian numbers of a bitmap's headers.
inline uint32_t le16(const unsigned char *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

inline uint32_t le32(const unsigned char *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The dimensions of a Windows or OS/2 bitmap, read from its headers
// before any decoder sees the file: a decoder allocates for whatever size
// a header claims. The pipeline hands over 720 x 576 pictures; anything
// past these limits is no picture of ours.
constexpr int kMaxBitmapSide = 20000;
constexpr long long kMaxBitmapPixels = 120000000;

struct BitmapHeader
{
    int width = 0;
    int height = 0;         // rows, whichever way they are stored
    bool topDown = false;
    int bitsPerPixel = 0;
    int compression = 0;    // 0: none, 1 and 2: run lengths, 3: bit fields

    // The bytes the pixel rows take when stored uncompressed; 0 for
    // run-length bitmaps, whose size the header does not tell.
    unsigned long long uncompressedBytes() const
    {
        if (compression == 1 || compression == 2 || compression > 3)
            return 0;
        return (((unsigned long long)width * (unsigned long long)bitsPerPixel + 31) / 32) * 4
            * (unsigned long long)height;
    }
};

// Checks the file header ("BM") and the information header of the first
// bytes of a file. On failure returns false and sets error.
bool checkBitmapHeader(const unsigned char *data, size_t size, BitmapHeader &header, std::string &error);
