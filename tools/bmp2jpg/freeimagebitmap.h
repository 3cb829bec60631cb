#pragma once

#include "tools/bmp2jpg/bitmapheader.h"

#include <cstdint>
#include <string>
#include <vector>

// The full decoder for the bitmaps the fast one leaves alone (OS/2
// headers, run-length and bit-field encodings, 16 bits a pixel): FreeImage,
// opened only when such a bitmap comes, so that the common case does not
// pay for loading it and its many libraries. Decodes path to RGB, 3 bytes
// a pixel, rows top to bottom, of exactly the size the checked header
// claims. On failure returns false and sets error.
bool decodeWithFreeImage(const std::string &path, const BitmapHeader &header, std::vector<uint8_t> &rgb,
                         std::string &error);
