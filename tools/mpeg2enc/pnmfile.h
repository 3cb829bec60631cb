#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// An RGB picture, 3 bytes a pixel, rows top to bottom.
struct RgbPicture
{
    int width = 0;
    int height = 0;
    const uint8_t *pixels = nullptr;
    // Keeps pixels alive: the mapped file itself, or samples converted from
    // it; empty when pixels point into bytes the caller holds.
    std::shared_ptr<const void> storage;
};

// The largest side a picture may have: what an MPEG-1 sequence header holds.
constexpr int kMaxPnmSide = 4095;

// The header of a binary portable pixmap (P6) or graymap (P5, which djpeg
// writes for a greyscale JPEG) with up to 8 bits a sample.
struct PnmHeader
{
    bool grey = false;
    int width = 0;
    int height = 0;
    int maxval = 0;
    size_t dataOffset = 0;   // where the samples begin
    size_t dataBytes = 0;    // how many bytes of samples the picture has
};

// Reads the header from the first bytes of a file. On failure returns
// false and sets error.
bool parsePnmHeader(const uint8_t *data, size_t size, PnmHeader &header, std::string &error);
// The whole picture from the bytes of a file; pixels may point into data,
// which must then outlive the picture.
bool parsePnm(const uint8_t *data, size_t size, RgbPicture &picture, std::string &error);
// The picture from a file: a regular file only, of which no more is read
// than its header says the picture takes.
bool readPnm(const std::string &path, RgbPicture &picture, std::string &error);
