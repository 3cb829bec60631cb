#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Encodes an RGB picture (3 bytes a pixel, rows top to bottom) as a
// baseline JPEG (JFIF) with libjpeg at the given quality, 1 to 100. At 100
// the colour is kept at full resolution: the picture is decoded and
// encoded once more on its way to the boot logo. Returns false and sets
// error when libjpeg fails.
bool writeJpeg(const uint8_t *rgb, int width, int height, int quality, std::vector<uint8_t> &jpeg,
               std::string &error);
