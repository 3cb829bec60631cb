#pragma once

#include "tools/mpeg2enc/pnmfile.h"

#include <cstdint>
#include <vector>

// A YUV 4:2:0 picture in planes held by the caller.
struct YuvPlanes
{
    int width = 0;
    int height = 0;
    const uint8_t *data[3] = {};
    int linesize[3] = {};
};

// An RGB picture in studio-range BT.601 YUV 4:2:0, in planes of its own.
struct YuvPicture
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> plane[3];   // luma width x height, chroma half of each rounded up

    explicit YuvPicture(const RgbPicture &picture);
    // Black planes of that size, for the caller to fill.
    YuvPicture(int width, int height);
    YuvPlanes view() const;
};

// Converts chroma rows [first, end) of picture and their two luma rows
// each into the planes (luma, Cb, Cr) with their line sizes.
void convertRows(const RgbPicture &picture, uint8_t *const planes[3], const int linesize[3], int first, int end);
