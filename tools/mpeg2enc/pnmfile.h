#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An RGB picture, 3 bytes a pixel, rows top to bottom.
struct RgbPicture
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// Reads a binary portable pixmap (P6) or graymap (P5, which djpeg writes
// for a greyscale JPEG) with up to 8 bits a sample. On failure returns
// false and sets error.
bool readPnm(const std::string &path, RgbPicture &picture, std::string &error);
