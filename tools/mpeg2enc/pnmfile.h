#pragma once

#include <cstdint>
#include <memory>
#include <string>

// An RGB picture, 3 bytes a pixel, rows top to bottom.
struct RgbPicture
{
    int width = 0;
    int height = 0;
    const uint8_t *pixels = nullptr;
    // Keeps pixels alive: the mapped file itself, or samples converted from it.
    std::shared_ptr<const void> storage;
};

// Reads a binary portable pixmap (P6) or graymap (P5, which djpeg writes
// for a greyscale JPEG) with up to 8 bits a sample. On failure returns
// false and sets error.
bool readPnm(const std::string &path, RgbPicture &picture, std::string &error);
