#pragma once

#include <cstddef>
#include <string>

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
};

// Checks the file header ("BM") and the information header of the first
// bytes of a file. On failure returns false and sets error.
bool checkBitmapHeader(const unsigned char *data, size_t size, BitmapHeader &header, std::string &error);
