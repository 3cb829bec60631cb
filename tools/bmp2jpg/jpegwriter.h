#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The byte order of the rows handed to writeJpeg.
enum class JpegRowLayout {
    Rgb,    // red, green, blue
    Bgr,    // blue, green, red: a 24-bit bitmap's own rows
    Bgrx,   // blue, green, red and a byte ignored: a 32-bit bitmap's rows
};

// Row y of the picture, 0 at the top, valid until the next call.
using JpegRowSource = std::function<const uint8_t *(int y)>;

// Encodes a picture as a baseline JPEG (JFIF) with libjpeg at the given
// quality, 1 to 100. At 100 the colour is kept at full resolution: the
// picture is decoded and encoded once more on its way to the boot logo.
// Returns false and sets error when libjpeg fails.
bool writeJpeg(int width, int height, JpegRowLayout layout, const JpegRowSource &row, int quality,
               std::vector<uint8_t> &jpeg, std::string &error);
